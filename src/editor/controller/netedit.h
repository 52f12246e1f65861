// The editor controller: the editing tools, the undo stack and the object
// tree of one scene network shown in one view.
#pragma once

#include "kavrelga_export.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QObjectList>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <QtGlobal>

// The Qt and network classes below are used in this header just as pointers or references, so
// forward declarations are enough; a source file that calls into one of them has to include its
// real header.
class QAction;
class QEvent;
class QGraphicsScene;
class QGraphicsView;
class QMenu;
class QTimerEvent;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;
class ObjectEditorTree;
struct NetEditTestAccess;

namespace Kavrela {
class NetObject;
class OdMatrix;
class TrafficState;
} // namespace Kavrela

namespace Kavrelga {

class GenericGraphicsItem;
class Networkg;
class NetEditPrivate;

// Public face of the editor, whose state sits in NetEditPrivate behind d. The clipboard and
// transfer slots collect what depends on the call, such as sender() or a dialog answer, and hand
// the work to d. The private object reports back through q by emitting logMessage and by calling
// beforeLoad(), objectAdded() and afterLoad().
class KAVRELGA_EXPORT NetEdit : public QObject
{
    Q_OBJECT

public:
    // The view must already show the network's scene; the view becomes the
    // controller's Qt parent. Destroy the editor (or its view) before the
    // scene network.
    NetEdit(Kavrelga::Networkg *network, QGraphicsView *view);
    ~NetEdit() override;

    // The copy, paste and transfer code tests the network for null before it touches it, so a new
    // caller should do the same.
    Kavrelga::Networkg *net() const;
    QGraphicsView *view() const;
    ObjectEditorTree *objectEditor() const;
    QTreeWidget *objectsTree() const;

    // The display name of a class, property or value name.
    QString dn(const QString &name) const;

    // Joins and downloads work with or without an undo stack. With one, each is pushed as a
    // command; without one it is applied at once and cannot be taken back.
    QUndoStack *createUndoStack();
    QToolBar *createViewToolbar();
    QToolBar *createInputToolbar();
    QToolBar *createDBToolbar();
    QList<QAction *> viewActions() const;
    QList<QAction *> inputActions() const;
    QList<QAction *> dbActions() const;
    QList<QAction *> editActions() const;

    void addContextMenuAction(const char *className, QAction *action);
    // Adds "Show panorama" (or "Update panorama" while the panorama dock is
    // open) to the menu; null, adding nothing, without a menu, an API key or
    // a main window.
    QAction *addPanoramaContextMenu(QMenu *menu);

    // Wrap every document load; whoever loads calls objectAdded for each
    // child of the network before afterLoad().
    void beforeLoad();
    // Needed after a failed load as well: the direct load path in NetEditPrivate::loadDownloaded()
    // calls it on success and on failure, so each beforeLoad() gets its partner.
    void afterLoad();
    void clear();

    Kavrela::OdMatrix *createOdMatix();
    Kavrela::TrafficState *createTrafficState();
    void editOdMatrix(Kavrela::OdMatrix *matrix);
    void editTrafficState(Kavrela::TrafficState *state);

    void selectObjectInTree(QObject *obj);
    void setLayerVisible(const QString &name, bool visible);
    void setCustomMainWindow(QWidget *window);
    void showPanorama();
    void showPanoramaSetupDlg(QWidget *parent);
    void panoramaClosed();

    bool eventFilter(QObject *watched, QEvent *event) override;

protected:
    void timerEvent(QTimerEvent *event) override;

signals:
    // The copy, paste, download and upload slots return nothing, so failures found by the editor
    // itself surface here. An unreadable clipboard document or a failed copy comes as
    // QtWarningMsg, a failed load, join or upload reply as QtCriticalMsg.
    void logMessage(QString msg, QtMsgType type);
    void beforeContextMenu(QObjectList sel_objects, QMenu *m);
    void itemClicked(Kavrelga::GenericGraphicsItem *item);

public slots:
    // The direct load path calls this once per network object among the network's direct children,
    // leaving parent_obj null.
    void objectAdded(Kavrela::NetObject *net_obj, QObject *parent_obj = nullptr);
    void runExportDialog(QString data_save_key = QString(), QString conf_dir = QString(),
                         int tl_id = -1);
    // x is longitude and y is latitude, in any corner order. With join the downloaded part is
    // added to the network, otherwise it replaces the content.
    void downloadNetworkForArea(QRectF area, bool join);
    // Replaces the current network with the reply. tl_id is free text and is percent-encoded
    // before it goes into the request.
    void downloadGranule(QString tl_id);
    void downloadNetworkFromWarden();
    // Sends the whole network to the address the user confirms. The reply is not read, so object
    // ids stay as they are.
    void uploadNetworkToWarden();

private slots:
    // These names have the on_<object name>_<signal> form that QMetaObject::connectSlotsByName()
    // looks for. Where an action is connected that way, renaming one side breaks the link with no
    // compile error.
    void on_actionFull_connections_view_triggered(bool checked);
    void on_wireframe_triggered(bool checked);
    void on_createOdMatrix_triggered();
    void on_createTrafficState_triggered();
    void on_addNode_triggered(bool checked);
    void on_addJunction_triggered(bool checked);
    void on_addEdge_triggered(bool checked);
    void on_addEdgeGroup_triggered(bool checked);
    void on_addCrosswalk_triggered(bool checked);
    void on_addWalkingArea_triggered(bool checked);
    void on_addRoute_triggered(bool checked);
    void on_addPolygon_triggered(bool checked);
    void on_addPtStop_triggered(bool checked);
    void on_addTaz_triggered(bool checked);
    void on_addLanesConnection_triggered(bool checked);
    void on_addDetector_triggered(bool checked);
    void on_addEmergencyDetector_triggered(bool checked);
    void on_addCompositeDetector_triggered(bool checked);
    void on_actionJoin_nodes_mode_triggered(bool checked);
    void trigger_layer(bool checked);

    void sceneMousePressed(int button, QPointF pt);
    void sceneMouseReleased(int button, QPointF pt);
    void sceneKeyPressed(int key, int modifiers);
    void sceneKeyReleased(int key, int modifiers);
    void removeSelectedItems();

    void beforePropertyChanged(QObject *obj, QByteArray prop_name);
    void beforeProperyContextMenu(QMenu &menu, QObject *obj, QByteArray prop_name);
    void propertyChanged(QObject *obj, QByteArray prop_name);
    void propertySelected(QObject *obj, QByteArray prop_name);

    void netObjectRemoved(Kavrela::NetObject *obj);
    void objectTreeSelectionChanged();
    void objectTreeItemDoubleClicked(QTreeWidgetItem *item, int column);
    void selectionChanged();

    void allow(QAction *action);
    void allowOnly(QAction *action);
    void disallowOnly(QAction *action);
    void disallowAll();
    void allowDefault();
    void createJunctionConnections();
    void adjustStoplinesOffset();
    void selectJunctionStoplines();
    void selectJunctionConnections();
    void removeJunctionFromGranule();
    void removeJunctionWithJoin();
    void uniteNodes();
    void insertJunctionOnEdge();
    void insertJunctionOnEdgeGroup();
    void insertLane();
    void removeEdgeFromGroup();
    void selectLanesEdge();
    void selectLanesEdgeGroup();

    void addJunctionToGranule();
    void changeSgContent();
    void createSg();
    void createGranule();
    void createDtGroup();
    void addDtToGroup();
    void addEdgeToGroup();
    void selectSg();
    void saveGranule();
    void removeSelectedDtFromGroup();

    void editNodeShape();
    void editPolygonShape();
    void editWAShape();
    void editLaneSkeleton();
    void editEdgeSkeleton();
    void editConnections();
    void editCrosswalks();
    void editWalkingArea();
    void editTaz();

    void editMeasurementData();
    void changeODMatrix();
    void changeTrafficState();

    // The text copy slots read their options from the triggering QAction: a text ending in "WGS84"
    // asks for geographic coordinates. Called directly, with no sender, they write local
    // coordinates.
    void copyShapeAsWKT();
    void copyShapeAsKML();
    // The action's data picks the line as well: "full_skeleton" for a lane, "carriageway" for an
    // edge, and the plain skeleton for other data.
    void copySkeletonAsWKT();
    void copySkeletonAsKML();
    void copyPosAsWKT();
    void copyPosAsKML();
    void copySelection();
    // Takes the granule from the data of the triggering action, so a direct call copies nothing.
    void copyGranuleToClipboard();
    void clipboardDataChanged();
    // The sender decides the kind of paste: the in-place action joins at once at the original
    // coordinates, any other caller starts the preview that follows the pointer.
    void paste();

    void useAsTemplate(bool checked);
    void showSelectionOnscene();
    void showSelectionOnTree();
    void showGranuleOnTree();
    void recalculateSelectedRoutes();
    void undoCleanChanged(bool clean);
    void undoIndexChanged(int index);
    void selectAnother(QAction *action);

public slots:
    void panoramaPosChanged(double lat, double lng);
    void panoramaPovChanged(double heading);

private:
    // The window set with setCustomMainWindow, else the application's first
    // top-level main window, else null.
    QWidget *findMainWindow() const;

    Q_DISABLE_COPY(NetEdit)
    friend class NetEditPrivate;
    // The leading :: is needed because the struct is declared at global scope; without it the line
    // would befriend a new Kavrelga::NetEditTestAccess.
    friend struct ::NetEditTestAccess;
    // The pointer itself is const, not the object behind it, so const methods of NetEdit can still
    // change the private state.
    NetEditPrivate *const d;
};

} // namespace Kavrelga
