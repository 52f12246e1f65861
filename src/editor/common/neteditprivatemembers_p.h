// The members of the controller's private part (NetEditPrivate) that both
// editor generations declare alike: those that the shared slots
// (editor/common/netedit_*.cpp) reach. Included in the class bodies (hence no
// include guard); the including header declares the classes named here.

    // The constructor's common part: the panorama key, setup(), and the
    // signals of the property editor, the view, the tree and the scene
    // connected to the controller's slots.
    void connectParts();
    // The object tree as setup() makes it: several entries selectable, the
    // columns "Object" and "Type".
    void createObjectsTree();
    // What NetEdit::clear() drops: the property, move and geometry edits
    // not yet recorded (with the undo stack's steps), and every entry of the
    // object tree below its class groups with both maps of entries.
    void dropPendingEdits();
    void clearObjectsTree();
    // Deletes the property, move and geometry edits not yet recorded.
    void deletePendingCommands();

    // Ends the current editing mode and commits what it built.
    void finishMode();

    // Geometry and relation edits.
    void startGeometryEdit(GenericGraphicsItem *item);
    void endGeometryEdit();

    // Object tree and selection.
    QTreeWidgetItem *getSubtreeItem(QTreeWidgetItem *parent, const char *className);
    QString getObjectNameForTree(NetObject *obj) const;
    void updateObjectNameInTree(NetObject *obj);
    // Takes entries (with the entries below them) out of the tree and out of
    // both maps. Entries of long lists leave the tree together a moment
    // later (flushTreeRemovals): each such list is gone through once, not
    // once per entry. Until then they are in neither map.
    // With taken, the entries themselves have already left both maps (the
    // entries below them have not).
    void removeTreeItems(QList<QTreeWidgetItem *> items, bool taken = false);
    void removeTreeItem(QTreeWidgetItem *item, bool taken = false);
    void flushTreeRemovals();
    void forgetTreeItem(QTreeWidgetItem *item, bool taken = false);
    QList<NetObject *> selectedObjects() const;
    // The object of the topmost item under a scene point whose type is type
    // (-1: of the topmost item, whatever its type); null when none.
    NetObject *objectAt(const QPointF &scenePoint, int type) const;
    QList<NetObject *> sceneSelectedObjects() const;
    // Drops every reference the editor keeps to obj and to its item.
    void forgetObject(NetObject *obj);
    // An object removed by a command leaves the tree and is deleted later;
    // stop lines belong to their lane and stay.
    void removeObject(NetObject *obj);
    // Steps of the removal of the selection (NetEdit::removeSelectedItems)
    // that each generation defines: what removing a selected marker means
    // (true when the item is a marker: it is then not removed itself) and
    // which selected tree entries may go.
    bool removeMarker(QGraphicsItem *item);
    bool removableTreeEntry(NetObject *obj) const;

    // Scene clicks (editor/common/netedit_clicks.cpp). The items under a
    // scene point, topmost first, with the view's viewport transform or its
    // transform.
    QList<QGraphicsItem *> itemsUnderClick(const QPointF &scenePoint, bool viewportTransform) const;
    // Adds a point to the polygon being drawn, unless Shift is held or the
    // click is on a vertex marker.
    void addPolygonPointAt(const QList<QGraphicsItem *> &items, const QPointF &scenePoint);
    // A public-transport stop on every lane among the items, recorded.
    QList<PtStop *> addPtStopsAt(const QList<QGraphicsItem *> &items, const QPointF &modelPoint);
    // After every click: a click beside the edited items ends the geometry
    // and relation edits (endRelationEdits: each generation's own).
    void endEditsAtClick(const QPointF &scenePoint);
    void endRelationEdits();
    // Joins the chain's start node and node (the selection cleared first,
    // copied into the tree when syncTree), recorded; a refusal is logged.
    // The joined edge, or null.
    Edge *joinChainStartTo(Node *node, bool syncTree);
    // The composite-detector tool's checks of its second group: whether it
    // already shares a composite detector with the first, and the edges both
    // groups lie on (false when one has none). Each logs its refusal.
    bool compositeAlreadyJoined(DetectorGroup *first, DetectorGroup *group);
    bool compositeEdges(DetectorGroup *first, DetectorGroup *group, Edge **edge1, Edge **edge2);

    // The granule of the junctions, taken in order: the first junction with
    // a granule fixes it, a junction without one before that is accepted.
    // False when a later junction has another granule or none.
    bool commonGranule(const QList<Node *> &junctions, Granule **granule) const;
    void pushAddItem(NetObject *obj);
    // After a change of the document that no undo step records: the network
    // is marked changed, and until the next save no undo or redo brings the
    // stack back to its clean state (the document would look saved with the
    // change unsaved).
    void changedWithoutUndo();
    // Finishes the open run of property edits and records it; a run whose
    // edits changed nothing (values the setters refused) records no step.
    void closePropertyBurst();
    // Another step went onto the undo stack, or came off it, while a run of
    // property edits was open: the run's before state is no longer the state
    // that step leaves, and the run is given up (the edits stay).
    void dropStalePropertyEdit();
    // After every step: the objects of the property view that the step took
    // away and made again under their ids (an undo reads them back) are
    // shown again, and every shown row is read again.
    void showStepObjects();
    // Puts the page, with the key filled in, into the panorama dock's view.
    void loadPanoramaHtml();

    QPointer<QWidget> customMainWindow;
    QGraphicsView *view = nullptr;
    QGraphicsScene *scene = nullptr;
    SceneNetwork *net = nullptr;
    QString apiKey;
    QGraphicsItem *panoramaMarker = nullptr;
    // Guards panoramaMarker: the scene may delete the marker first.
    QPointer<QObject> panoramaMarkerObject;

    QList<QAction *> viewActions, inputActions, dbActions;

    ObjectsTree *objectsTree = nullptr;
    PointerSet<QTreeWidgetItem> doomedTreeItems;
    bool treeRemovalQueued = false;
    ObjectEditorTree *objectEditor = nullptr;
    // Ids of objects the property view showed that went during a step, for
    // showStepObjects().
    QVector<int> viewLostIds;
    PointerMultiTable<NetObject, QTreeWidgetItem *> objectItems;
    TreeEntryObjects<NetObject> treeItemObjects;
    // Set while the scene selection is copied into the tree (treeSyncGuard)
    // and while the tree selection is copied into the scene (sceneSyncGuard).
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
