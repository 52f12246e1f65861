// The legacy editor controller: the editing tools, the undo stack and the
// object tree of one legacy scene network shown in one view. Many of its
// slots are the current controller's (editor/common/netedit_*.cpp).
#pragma once

#include "kavrelg_export.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QObjectList>
#include <QPointF>
#include <QString>
#include <QtGlobal>

class Kavrelg;
class NetEditPrivate;
class NetObject;
class ObjectEditorTree;
class QAction;
class QEvent;
class QGraphicsView;
class QMenu;
class QTimerEvent;
class QToolBar;
class QTreeWidget;
class QTreeWidgetItem;
class QUndoStack;

class KAVRELG_EXPORT NetEdit : public QObject
{
    Q_OBJECT

public:
    // The view must already show the network's scene.
    NetEdit(Kavrelg *network, QGraphicsView *view);
    ~NetEdit() override;

    Kavrelg *net() const;
    QGraphicsView *view() const;
    ObjectEditorTree *objectEditor() const;
    QTreeWidget *objectsTree() const;

    // The display name of a class, property or value name.
    QString dn(const QString &name) const;

    QUndoStack *createUndoStack();
    QToolBar *createViewToolbar();
    QToolBar *createInputToolbar();
    QToolBar *createDBToolbar();
    QList<QAction *> viewActions() const;
    QList<QAction *> inputActions() const;
    QList<QAction *> dbActions() const;

    // --- Input (i57): the event filter on the view, the object tree and the
    // scene (netedit_input.cpp, editor/common/netedit_filter.cpp).
    bool eventFilter(QObject *watched, QEvent *event) override;
    // --- end of input

    void addContextMenuAction(const char *className, QAction *action);
    // Adds "Show panorama" (or "Update panorama" while the panorama dock is
    // open) to the menu; null, adding nothing, without a menu, an API key or
    // a main window.
    QAction *addPanoramaContextMenu(QMenu *menu);

    void selectObjectInTree(QObject *obj);
    void setCustomMainWindow(QWidget *window);
    void showPanorama();
    void showPanoramaSetupDlg(QWidget *parent);
    void panoramaClosed();

    // --- State, editing modes, set-up and object tree --------------------
    // Wrap every document load; the tree is not filled during the load: the
    // caller adds the loaded objects (objectAdded) after it.
    void beforeLoad();
    void afterLoad();
    // Forgets the undo history, ends the current mode and empties the
    // selection, the object tree and the property editor.
    void clear();

protected:
    void timerEvent(QTimerEvent *event) override;

private slots:
    void on_addNode_triggered(bool checked);
    void on_addJunction_triggered(bool checked);
    void on_addEdge_triggered(bool checked);
    void on_addLanesConnection_triggered(bool checked);
    void on_addDetector_triggered(bool checked);
    void on_addEmergencyDetector_triggered(bool checked);
    void on_addCompositeDetector_triggered(bool checked);
    void on_addCrosswalk_triggered(bool checked);
    void on_addWalkingArea_triggered(bool checked);
    void on_actionJoin_nodes_mode_triggered(bool checked);
    void on_addRoute_triggered(bool checked);
    void on_addPolygon_triggered(bool checked);
    void on_addPtStop_triggered(bool checked);

    void objectTreeSelectionChanged();
    void objectTreeItemDoubleClicked(QTreeWidgetItem *item, int column);
    void beforeProperyContextMenu(QMenu &menu, QObject *obj, QByteArray prop_name);
    void propertyChanged(QObject *obj, QByteArray prop_name);
    // --- end of state, editing modes, set-up and object tree -------------

    // --- Matrix dialogs (netedit_matrices.cpp) ---------------------------
    // A new demand or pedestrian matrix, or the one the sending action
    // carries, in its dialog; no undo entry, the network is marked changed.
    void on_createOdMatrix_triggered();
    void changeODMatrix();
    void on_createPedestrianMatrix_triggered();
    void changePedestrianMatrix();
    // --- end of matrix dialogs -------------------------------------------

signals:
    void logMessage(QString msg, QtMsgType type);
    void beforeContextMenu(QObjectList sel_objects, QMenu *m);

public slots:
    void objectAdded(NetObject *net_obj, QObject *parent_obj = nullptr);
    void runExportDialog(QString data_save_key = QString(), QString conf_dir = QString(),
                         int tl_id = -1);

private slots:
    void on_actionFull_connections_view_triggered(bool checked);
    void on_wireframe_triggered(bool checked);
    void trigger_layer(bool checked);

    // --- Input (i57): the click of the editing modes, queued by the event
    // filter on every press in the scene (netedit_clicks.cpp).
    void sceneMousePressed(int button, QPointF pt);
    // --- end of input

    void sceneMouseReleased(int button, QPointF pt);
    void sceneKeyReleased(int key, int modifiers);

    void beforePropertyChanged(QObject *obj, QByteArray prop_name);

    void netObjectRemoved(NetObject *obj);
    void selectionChanged();

    void createJunctionConnections();
    void selectJunctionStoplines();
    void selectJunctionConnections();
    void removeJunctionFromGranule();
    void uniteNodes();
    void selectLanesEdge();

    void addJunctionToGranule();
    void changeSgContent();
    void createSg();
    void createGranule();
    void selectSg();
    void removeSelectedDtFromGroup();

    void editNodeShape();
    void editWAShape();
    void editLaneSkeleton();
    void editConnections();
    void editCrosswalks();
    void editWalkingArea();

    void editMeasurementData();

    void useAsTemplate(bool checked);
    void showSelectionOnscene();
    void showSelectionOnTree();
    void showGranuleOnTree();
    void undoCleanChanged(bool clean);
    void undoIndexChanged(int index);
    void selectAnother(QAction *action);

public slots:
    void panoramaPosChanged(double lat, double lng);
    void panoramaPovChanged(double heading);

    // --- Removal of the selection, keys, granule files, editing operations
    // and text copies (netedit_removal, netedit_granule, netedit_operations,
    // netedit_clipboard .cpp).
public slots:
    void removeSelectedItems();
    void sceneKeyPressed(int key, int modifiers);
    void saveGranule();

private slots:
    void addSplit();
    void insertJunction();
    void insertLane();
    void duplicateJunction();
    void createDtGroup();
    void editEdgeSkeleton();
    void allow(QAction *action);
    void allowOnly(QAction *action);
    void disallowOnly(QAction *action);
    void disallowAll();
    void allowDefault();

    void copyPosAsKML();
    void copyPosAsWKT();
    void copyShapeAsKML();
    void copyShapeAsWKT();
    void copySkeletonAsKML();
    void copySkeletonAsWKT();
    void copySelection();

private:
    void processAllowCommand(QAction *action, int command);
    // --- end of removal, keys, granule files, operations and text copies

private:
    // The window set with setCustomMainWindow, else the application's first
    // top-level main window, else null.
    QWidget *findMainWindow() const;

    Q_DISABLE_COPY(NetEdit)
    friend class NetEditPrivate;
    // The tests reach the private state through it.
    friend struct LegacyNetEditTestAccess;
    NetEditPrivate *const d;
};
