// The editor controller's set-up, modes, vocabulary, load hooks, property
// edit batching, object tree and the references it drops when objects go.
#include "editoraccess.h"
#include "genericgraphicsitem.h"
#include "networkg.h"
#include "testhostview.h"
#include "undocommands.h"

#include "control/granule.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "layer.h"
#include "model/polygonobject.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/walkingarea.h"

#include "propertyeditor/objecteditortree.h"

#include "testregistry.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QPointer>
#include <QToolBar>
#include <QTranslator>
#include <QTreeWidget>
#include <QUndoStack>
#include <QtTest>

using namespace Kavrela;
using namespace Kavrelga;

namespace {

// Sets up one scene, network, view and editor for a test. The scene is a plain member, so it is
// destroyed after the destructor body has deleted the view and the network that were built on it.
// d points into the editor and must not be used once the view is gone.
struct Fixture
{
    Fixture()
    {
        net = new Networkg(&scene);
        view = new TestHostView(&scene);
        edit = new NetEdit(net, view);
        d = NetEditTestAccess::d(edit);
    }
    // The view goes first because it takes the editor along, and the editor was built on the
    // network. The other order would leave an editor working on a deleted network.
    ~Fixture()
    {
        delete view; // and the editor with it
        delete net;
    }
    // Looks the action up by object name among the editor's children. An unknown name gives null,
    // and most callers trigger the result unchecked, so a misspelt name crashes the test instead
    // of failing it.
    QAction *action(const char *name) const
    {
        return edit->findChild<QAction *>(QString::fromLatin1(name));
    }
    // The name is set before the node is added, so the tree row made on adding already shows it.
    // An empty name gives a row with the id alone, which other tests use to find the row.
    Node *addNode(const QPointF &p, const QString &name = QString())
    {
        auto *n = new Node(p, net);
        n->setObjectName(name);
        net->addItem(n, 0);
        return n;
    }
    // Both ends are set before the edge is added, so whatever reacts to the addition sees a
    // connected edge.
    Edge *addEdge(Node *a, Node *b)
    {
        auto *e = new Edge(net);
        e->setStart(a);
        e->setEnd(b);
        net->addItem(e, 0);
        return e;
    }
    // Reads column 0 of the top-level rows, the group names, in tree order, so a comparison with a
    // list checks the order as well.
    QStringList topTexts() const
    {
        QStringList r;
        QTreeWidget *t = edit->objectsTree();
        for (int i = 0; i < t->topLevelItemCount(); ++i)
            r << t->topLevelItem(i)->text(0);
        return r;
    }

    QGraphicsScene scene;
    Networkg *net = nullptr;
    TestHostView *view = nullptr;
    NetEdit *edit = nullptr;
    NetEditPrivate *d = nullptr;
};

// A mode handler called with false ends the current mode and enters none.
void finishMode(Fixture &f)
{
    // The slot is called by name through the meta-object, so renaming it shows up here at run time
    // and not when compiling. A failing QVERIFY returns from this helper only; the calling test
    // goes on.
    QVERIFY(QMetaObject::invokeMethod(f.edit, "on_addNode_triggered", Q_ARG(bool, false)));
}

} // namespace

// Qt Test runs the private slots in the order of declaration, and a slot with a _data twin once
// per row of it. The class has no members: each test builds what it needs, so nothing is handed on
// through it. As the class has Q_OBJECT and is defined in a .cpp file, the moc output has to be
// included at the end.
class NetEditCoreTest : public QObject
{
    Q_OBJECT

private slots:
    void freshEditor();
    void viewOwnsEditor();
    void toolTips_data();
    void toolTips();
    void actionLists();
    void modesExclusive();
    void finishRoute_data();
    void finishRoute();
    void finishEmptyPolygonAndWalkingArea();
    void overrideCursorsAllGone();
    void vocabulary_data();
    void vocabulary();
    void laterTranslationChangesNothing();
    void laneCountRange();
    void undoStackAndToolbars();
    void loadHooks();
    void batching_data();
    void batching();
    void dynamicPropertyMarksChanged();
    void undoToCleanAndRename();
    void temporaryAndDragEditsNotRecorded();
    void treeNames();
    void granuleNodeListedTwice();
    void signalGroupSelection();
    void edgeFromTreeIntoGeometryEdit();
    void hiddenLayerItemLifted();
    void sceneSelectionReplaced();
    void treeRowsAsOneByOne();
    void treeSelectItemsAsOneByOne_data();
    void treeSelectItemsAsOneByOne();
    void removedObjectsForgotten_data();
    void removedObjectsForgotten();
    void clearEmptiesEverything();
};

void NetEditCoreTest::freshEditor()
{
    Fixture f;
    QCOMPARE(f.d->mode, 0);
    // The undo stack is made on demand: until createUndoStack() is called the editor has none, and
    // tests that count commands must call it first.
    QVERIFY(!f.edit->findChild<QUndoStack *>());
    QCOMPARE(f.edit->objectsTree()->topLevelItemCount(), 0);
    QVERIFY(f.d->hoverMarker);
    QCOMPARE(f.d->hoverMarker->scene(), &f.scene);
    // The marker is in the scene from the start and is merely hidden, so showing it later needs no
    // creation.
    QVERIFY(!f.d->hoverMarker->isVisible());
    // The rectangle is centred on the item's position, from -10 to 10 both ways. With
    // ItemIgnoresTransformations set it stays 20 by 20 pixels on screen at any zoom.
    QCOMPARE(f.d->hoverMarker->rect(), QRectF(-10, -10, 20, 20));
    QVERIFY(f.d->hoverMarker->flags() & QGraphicsItem::ItemIgnoresTransformations);
    QCOMPARE(f.d->hoverMarker->zValue(), 100.0);
    QCOMPARE(f.edit->objectsTree()->objectName(), QStringLiteral("objectsTree"));
    QCOMPARE(f.edit->objectEditor()->objectName(), QStringLiteral("objectEditor"));
    QCOMPARE(f.edit->parent(), f.view);
}

void NetEditCoreTest::viewOwnsEditor()
{
    QGraphicsScene scene;
    auto *net = new Networkg(&scene);
    auto *view = new TestHostView(&scene);
    auto *edit = new NetEdit(net, view);
    // Both panels get a foreign parent, as when a host window docks them. Parent ownership no
    // longer ties them to the editor, so they go with the view only if the editor deletes them
    // itself.
    QWidget host;
    edit->objectsTree()->setParent(&host);
    edit->objectEditor()->setParent(&host);
    // A QPointer turns null when its object is destroyed, so the checks after the delete read no
    // freed memory.
    QPointer<QTreeWidget> tree = edit->objectsTree();
    QPointer<ObjectEditorTree> props = edit->objectEditor();
    QPointer<NetEdit> guard = edit;
    delete view;
    QVERIFY(!guard);
    QVERIFY(!tree);
    QVERIFY(!props);
    delete net;
}

void NetEditCoreTest::toolTips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("tip");
    QTest::newRow("wireframe") << "wireframe" << "Wireframe (Ctrl+W)";
    QTest::newRow("node") << "addNode" << "Add nodes mode (Alt+N)";
    QTest::newRow("edge group") << "addEdgeGroup" << "Add edge groups mode (Alt+G)";
    QTest::newRow("composite") << "addCompositeDetector" << "Add composite detectors mode (Alt+O)";
    QTest::newRow("taz") << "addTaz" << "Add traffic assignment zone mode (Alt+T)";
    // The one row without a shortcut in its tip; the test also checks that the action's shortcut
    // is empty.
    QTest::newRow("join") << "actionJoin_nodes_mode" << "Join nodes mode";
    QTest::newRow("full") << "actionFull_connections_view"
                          << "Toggle full/simple connections view";
}

void NetEditCoreTest::toolTips()
{
    QFETCH(QString, name);
    QFETCH(QString, tip);
    Fixture f;
    // The temporary byte array lives until the end of this full expression, so its constData() is
    // valid for the lookup. Storing the pointer in a variable first would leave it dangling.
    QAction *a = f.action(name.toLatin1().constData());
    QVERIFY(a);
    QCOMPARE(a->toolTip(), tip);
    if (name == QLatin1String("actionJoin_nodes_mode"))
        QVERIFY(a->shortcut().isEmpty());
}

void NetEditCoreTest::actionLists()
{
    Fixture f;
    const QList<QAction *> va = f.edit->viewActions();
    // Two view toggles come first and then 17 layer actions, from index 2 to 18. The loop below
    // starts at 2 for that reason, and index 2 is the action triggered at the end.
    QCOMPARE(va.size(), 2 + 17);
    QCOMPARE(va.at(0)->objectName(), QStringLiteral("wireframe"));
    QCOMPARE(va.at(1)->objectName(), QStringLiteral("actionFull_connections_view"));
    QCOMPARE(va.at(2)->objectName(), QStringLiteral("action") + Networkg::layerGeometries);
    QCOMPARE(va.last()->objectName(), QStringLiteral("action") + Networkg::layerMarkers);
    for (int i = 2; i < va.size(); ++i) {
        QVERIFY(va.at(i)->isChecked());
        QVERIFY(va.at(i)->objectName().startsWith(QLatin1String("action")));
    }
    const QList<QAction *> ia = f.edit->inputActions();
    QCOMPARE(ia.size(), 17);
    QCOMPARE(ia.first()->objectName(), QStringLiteral("createOdMatrix"));
    QCOMPARE(ia.at(2)->objectName(), QStringLiteral("addEdgeGroup"));
    QCOMPARE(ia.last()->objectName(), QStringLiteral("createTrafficState"));
    QVERIFY(f.edit->dbActions().isEmpty());
    // The toolbar is held in a unique_ptr because the test deletes it. It is declared after the
    // fixture, so it is destroyed while the editor still exists.
    std::unique_ptr<QToolBar> db(f.edit->createDBToolbar());
    QCOMPARE(db->objectName(), QStringLiteral("dbToolbar"));
    QCOMPARE(db->windowTitle(), QStringLiteral("Database actions"));
    QVERIFY(db->actions().isEmpty());
    const QList<QAction *> ea = f.edit->editActions();
    QCOMPARE(ea.size(), 3);
    QCOMPARE(ea.at(0)->text(), QStringLiteral("Copy"));
    QCOMPARE(ea.at(2)->text(), QStringLiteral("Paste inplace"));
    for (QAction *a : ea)
        QVERIFY(!a->isEnabled());

    // A layer hidden through its action.
    va.at(2)->trigger();
    // The layer action starts out checked, so the single trigger unchecks it and hides the layer.
    QVERIFY(!f.net->layer(Networkg::layerGeometries)->isVisible());
}

// Walks from no mode to mode 1, to mode 3 and back to none, watching the checked actions and the
// view's drag mode. The drag mode set before the first trigger is the one to come back at the end.
void NetEditCoreTest::modesExclusive()
{
    Fixture f;
    f.view->setDragMode(QGraphicsView::ScrollHandDrag);
    f.action("addNode")->trigger();
    QCOMPARE(f.d->mode, 1);
    QCOMPARE(f.view->dragMode(), QGraphicsView::NoDrag);
    f.action("addEdge")->trigger();
    QCOMPARE(f.d->mode, 3);
    QVERIFY(!f.action("addNode")->isChecked());
    QVERIFY(f.action("addEdge")->isChecked());
    // Counts over the whole input list and not just the two actions used, so a third action left
    // checked would be noticed too.
    int checked = 0;
    for (QAction *a : f.edit->inputActions())
        checked += a->isChecked() ? 1 : 0;
    QCOMPARE(checked, 1);
    f.action("addEdge")->trigger(); // again: ends the mode
    QCOMPARE(f.d->mode, 0);
    QVERIFY(!f.action("addEdge")->isChecked());
    // The second mode began while NoDrag was already in force. Had it saved that as the mode to
    // restore, the view would end with NoDrag here, not ScrollHandDrag.
    QCOMPARE(f.view->dragMode(), QGraphicsView::ScrollHandDrag);
    QVERIFY(!QApplication::overrideCursor());
}

void NetEditCoreTest::finishRoute_data()
{
    QTest::addColumn<bool>("withEdges");
    QTest::newRow("no control edges") << false;
    QTest::newRow("control edges") << true;
}

// Entering another mode finishes the route under construction. A route with a control edge stays
// and gives one undo command; one without is deleted and leaves the stack as it was.
void NetEditCoreTest::finishRoute()
{
    QFETCH(bool, withEdges);
    Fixture f;
    QUndoStack *stack = f.edit->createUndoStack();
    Edge *e = f.addEdge(f.addNode(QPointF(0, 0)), f.addNode(QPointF(100, 0)));
    f.action("addRoute")->trigger();
    auto *route = new Route(f.net);
    f.net->addItem(route, 0);
    if (withEdges)
        route->addControlEdge(e);
    // In the row without edges the route is deleted by the mode change, so it is watched through a
    // QPointer and the raw pointer is not used after that.
    QPointer<Route> guard = route;
    // Puts the route straight into the editor's state, in place of the mouse clicks that would
    // build it.
    f.d->currentRoute = route;
    const int before = stack->count();
    f.action("addEdge")->trigger();
    QCOMPARE(f.d->mode, 3);
    QVERIFY(!f.action("addRoute")->isChecked());
    QVERIFY(!f.d->currentRoute);
    if (withEdges) {
        QVERIFY(guard);
        QCOMPARE(stack->count(), before + 1);
        // The count before the mode change is also the index of the command pushed by it: with a
        // count of 0 the new command is command(0).
        QCOMPARE(stack->command(before)->id(), 7);
    } else {
        QVERIFY(!guard);
        QCOMPARE(stack->count(), before);
    }
}

void NetEditCoreTest::finishEmptyPolygonAndWalkingArea()
{
    Fixture f;
    QUndoStack *stack = f.edit->createUndoStack();
    f.action("addPolygon")->trigger();
    QCOMPARE(f.d->mode, 15);
    // Polygon mode creates its object on entry, so there is something to clean up although nothing
    // was drawn. For the walking area below the test has to supply the object itself.
    QPointer<NetObject> poly = f.d->newPolygon.data();
    QVERIFY(poly);
    // Triggering the checked action again ends the mode. The polygon has no points, so it is
    // deleted and no command is pushed for it.
    f.action("addPolygon")->trigger();
    QCOMPARE(f.d->mode, 0);
    QVERIFY(!poly);
    QCOMPARE(stack->count(), 0);

    f.action("addWalkingArea")->trigger();
    auto *wa = new WalkingArea(f.net);
    f.net->addItem(wa, 0);
    QPointer<WalkingArea> waGuard = wa;
    f.d->currentWalkingArea = wa;
    finishMode(f);
    QVERIFY(!waGuard);
    QCOMPARE(stack->count(), 0);
    QVERIFY(!f.action("addWalkingArea")->isChecked());
}

void NetEditCoreTest::overrideCursorsAllGone()
{
    Fixture f;
    // Override cursors form a stack, and restoreOverrideCursor() takes off just one. With two
    // pushed before the mode starts, the last check holds only if ending the mode empties the
    // stack, including cursors the mode did not set.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    QApplication::setOverrideCursor(Qt::BusyCursor);
    f.action("addTaz")->trigger();
    QVERIFY(QApplication::overrideCursor());
    finishMode(f);
    QVERIFY(!QApplication::overrideCursor());
    QVERIFY(!f.action("addTaz")->isChecked());
}

void NetEditCoreTest::vocabulary_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("display");
    QTest::newRow("pedestrian") << "vcPedestrian" << "pedestrian";
    QTest::newRow("layer name unchanged") << "Nodes" << "Nodes";
    // The class-like name in the plural gives the same text as the bare layer name in the row
    // above, by way of a different key.
    QTest::newRow("plural") << "Kavrela::Nodes" << "Nodes";
    QTest::newRow("matrices") << "Kavrela::OdMatrixs" << "Origin/destination matricies";
    QTest::newRow("global tlId") << "tlId" << "Number in RC";
    QTest::newRow("property") << "street_name" << "street name";
    QTest::newRow("type") << "QPointF" << "point";
    // A name without an entry comes back unchanged, so callers can pass any name and get something
    // to show.
    QTest::newRow("unknown") << "noSuchName" << "noSuchName";
}

void NetEditCoreTest::vocabulary()
{
    QFETCH(QString, name);
    QFETCH(QString, display);
    Fixture f;
    QCOMPARE(f.edit->dn(name), display);
}

// The property editor offers lane counts within the bound of the edge.
void NetEditCoreTest::laneCountRange()
{
    Fixture f;
    const QMap<QString, QVariant> settings =
        f.edit->objectEditor()->editorProperties(QStringLiteral("lanesCount"));
    QCOMPARE(settings.value(QStringLiteral("minimum")), QVariant(0));
    // Compared with the edge's own constant, so the editor and the edge cannot drift apart. The
    // next check pins the value itself, so changing the constant needs a change here as well.
    QCOMPARE(settings.value(QStringLiteral("maximum")), QVariant(Edge::maxLanesCount));
    QCOMPARE(Edge::maxLanesCount, 50);
}

// Display names are fixed when an editor is built. The test installs a translator afterwards and
// checks that the existing editor keeps its texts while a new one takes up the translation.
void NetEditCoreTest::laterTranslationChangesNothing()
{
    Fixture f;
    ObjectEditorTree *oe = f.edit->objectEditor();
    // QStringList comparison minds the order, so these names are expected in just this sequence.
    QCOMPARE(oe->knownDynamicProperties(QStringLiteral("Kavrela::Connection")),
             (QStringList{"sumo_dir", "sumo_cont", "sumo_signal", "sumo_far_cp",
                          "sumo_keepClear", "sumo_ie_offset"}));
    QVERIFY(oe->knownDynamicProperties(QStringLiteral("Kavrela::Node")).isEmpty());
    QCOMPARE(oe->editorProperties(int(QMetaType::Double)).value(QStringLiteral("decimals")),
             QVariant(2));
    QCOMPARE(oe->editorProperties(QStringLiteral("borderColor")).value(QStringLiteral("type")),
             QVariant(uint(QMetaType::QColor)));
    QVERIFY(oe->isHidden(QStringLiteral("#text")));
    QVERIFY(oe->isHidden(QStringLiteral("objectName")));

    struct Upper : QTranslator
    {
        // A QTranslator without a loaded file reports itself as empty. The override makes it count
        // as a filled one when it is installed.
        bool isEmpty() const override { return false; }
        // Ignores the context and returns the source text in capitals, so a translated text is
        // easy to tell from the source: "bus" becomes "BUS".
        QString translate(const char *, const char *src, const char *, int) const override
        {
            return QString::fromLatin1(src).toUpper();
        }
    } upper;
    QCoreApplication::installTranslator(&upper);
    QCOMPARE(f.edit->dn(QStringLiteral("vcBus")), QStringLiteral("bus"));
    {
        Fixture g; // built under the new translation
        QCOMPARE(g.edit->dn(QStringLiteral("vcBus")), QStringLiteral("BUS"));
    }
    // Taken out before it goes out of scope, so that later tests build their editors with the
    // untranslated texts.
    QCoreApplication::removeTranslator(&upper);
}

void NetEditCoreTest::undoStackAndToolbars()
{
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    QVERIFY(s);
    // A second call returns the existing stack. Were a new one made each time, callers would be
    // looking at different histories.
    QCOMPARE(f.edit->createUndoStack(), s);
    QCOMPARE(s->parent(), f.edit);
    // Each call builds a new toolbar, yet both hold the same QAction objects, so checking an
    // action shows in both. The toolbars are declared after the fixture and so go before the
    // editor that owns the actions.
    std::unique_ptr<QToolBar> a(f.edit->createViewToolbar());
    std::unique_ptr<QToolBar> b(f.edit->createViewToolbar());
    QVERIFY(a.get() != b.get());
    QCOMPARE(a->actions(), b->actions());
    QCOMPARE(a->objectName(), QStringLiteral("viewToolbar"));
    std::unique_ptr<QToolBar> in(f.edit->createInputToolbar());
    QCOMPARE(in->objectName(), QStringLiteral("actionsToolbar"));
    QCOMPARE(in->windowTitle(), QStringLiteral("Network actions"));
    QCOMPARE(in->actions(), f.edit->inputActions());
}

// Between beforeLoad() and afterLoad() the view is hidden and the tree does not follow the network
// by itself: an object added then gets its row from an explicit objectAdded(). After afterLoad()
// additions reach the tree on their own again.
void NetEditCoreTest::loadHooks()
{
    Fixture f;
    f.view->show();
    f.edit->beforeLoad();
    QVERIFY(!f.view->isVisible());
    Node *n = f.addNode(QPointF(1, 1));
    QCOMPARE(f.edit->objectsTree()->topLevelItemCount(), 0);
    f.edit->objectAdded(n, nullptr);
    f.edit->afterLoad();
    QVERIFY(f.view->isVisible());
    QCOMPARE(f.topTexts(), QStringList{"Nodes"});
    f.addNode(QPointF(2, 2));
    // One row comes from the explicit call during the load, the other from the plain addition
    // after it. A node listed twice would make the count 3.
    QCOMPARE(f.edit->objectsTree()->topLevelItem(0)->childCount(), 2);
}

void NetEditCoreTest::batching_data()
{
    QTest::addColumn<int>("gap");
    QTest::addColumn<int>("steps");
    QTest::newRow("20 ms apart") << 20 << 1;
    QTest::newRow("150 ms apart") << 150 << 2;
}

// Edits close together become one undo command, edits further apart one each. With a gap of 20 ms
// both renames end in a single command; with 150 ms the first is pushed before the second begins.
void NetEditCoreTest::batching()
{
    QFETCH(int, gap);
    QFETCH(int, steps);
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    Node *n = f.addNode(QPointF(0, 0), QStringLiteral("A"));
    ObjectEditorTree *oe = f.edit->objectEditor();
    // Plays the property editor: the signal before the change lets the editor take the old value,
    // the one after it the new. Setting the name before the first signal would lose the value to
    // undo to.
    auto editName = [&](const QString &name) {
        emit oe->beforePropertyChanged(n, "name");
        n->setObjectName(name);
        emit oe->propertyChanged(n, "name");
    };
    QElapsedTimer clock;
    clock.start();
    editName(QStringLiteral("B"));
    QTest::qWait(gap);
    if (gap >= 100) // a loaded machine may serve the timer late
        QTRY_COMPARE(s->count(), 1);
    // The clock started before the first edit, so this covers that edit and the wait. If a busy
    // machine took 100 ms or more in the 20 ms row, the batch may have closed already, and the row
    // is skipped rather than failed.
    const qint64 waited = clock.elapsed();
    editName(QStringLiteral("C"));
    if (gap < 100 && waited >= 100)
        QSKIP("the machine was too slow to make two edits within 100 ms");
    QTRY_COMPARE(s->count(), steps);
    // Waits longer than the batching time, so a surplus command pushed late would still be
    // counted.
    QTest::qWait(150);
    QCOMPARE(s->count(), steps);
    // Undoing everything must give A in both rows. A single command for A to B to C has to keep
    // the first old value; one that kept the last would stop at B.
    while (s->canUndo())
        s->undo();
    QCOMPARE(n->objectName(), QStringLiteral("A"));
}

// "mark" is no declared property, so setProperty() creates it as a dynamic one. No undo stack
// exists here, so the changed flag has to come from the signals alone.
void NetEditCoreTest::dynamicPropertyMarksChanged()
{
    Fixture f;
    Node *n = f.addNode(QPointF(0, 0));
    // Adding the node may have set the flag already; it is cleared so that the final check speaks
    // for the edit alone.
    f.net->setChanged(false);
    emit f.edit->objectEditor()->beforePropertyChanged(n, "mark");
    n->setProperty("mark", 5);
    emit f.edit->objectEditor()->propertyChanged(n, "mark");
    QVERIFY(f.net->isChanged());
}

void NetEditCoreTest::undoToCleanAndRename()
{
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    Node *n = f.addNode(QPointF(0, 0), QStringLiteral("Main"));
    // The network's flag and the stack's clean mark are reset together. The undo below then
    // returns to the clean state and is expected to clear the flag again.
    f.net->setChanged(false);
    s->setClean();
    emit f.edit->objectEditor()->beforePropertyChanged(n, "name");
    n->setObjectName(QStringLiteral("Side"));
    emit f.edit->objectEditor()->propertyChanged(n, "name");
    // The row already shows the new name here, before the batched command is pushed. The same item
    // pointer is read again after the undo, so the row must be renamed in place and not replaced.
    QTreeWidgetItem *item = f.edit->objectsTree()->topLevelItem(0)->child(0);
    QCOMPARE(item->text(0), QStringLiteral("Side (id=%1)").arg(n->id()));
    QTRY_COMPARE(s->count(), 1);
    QVERIFY(f.net->isChanged());
    s->undo();
    QCOMPARE(n->objectName(), QStringLiteral("Main"));
    QCOMPARE(item->text(0), QStringLiteral("Main (id=%1)").arg(n->id()));
    QVERIFY(!f.net->isChanged());
}

void NetEditCoreTest::temporaryAndDragEditsNotRecorded()
{
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    Node *n = f.addNode(QPointF(0, 0));
    // A pending move command puts the editor in the state of a running drag. Property signals that
    // arrive then belong to the drag and must not start a command of their own.
    f.d->pendingMoveCommand = new ChangePropertyCommand(f.edit);
    emit f.edit->objectEditor()->beforePropertyChanged(n, "name");
    n->setObjectName(QStringLiteral("X"));
    emit f.edit->objectEditor()->propertyChanged(n, "name");
    QVERIFY(!f.d->pendingPropertyCommand);
    QTest::qWait(150);
    QCOMPARE(s->count(), 0);
    // The command was never pushed, so no stack owns it and the test deletes it. The pointer is
    // cleared as well, or the check with the plain QObject would pass merely because a drag still
    // seemed to be running.
    delete f.d->pendingMoveCommand;
    f.d->pendingMoveCommand = nullptr;
    // A plain QObject is no network object.
    QObject plain;
    emit f.edit->objectEditor()->beforePropertyChanged(&plain, "objectName");
    QVERIFY(!f.d->pendingPropertyCommand);
}

void NetEditCoreTest::treeNames()
{
    Fixture f;
    Node *n = f.addNode(QPointF(0, 0), QStringLiteral("Main"));
    Node *m = f.addNode(QPointF(5, 0));
    auto *route = new Route(f.net);
    f.net->addItem(route, 0);
    QTreeWidget *t = f.edit->objectsTree();
    QCOMPARE(f.topTexts(), (QStringList{"Nodes", "Routes"}));
    QTreeWidgetItem *nodes = t->topLevelItem(0);
    // A named object shows its name with the id in brackets; one without a name, as in the next
    // row, shows the bare id.
    QCOMPARE(nodes->child(0)->text(0), QStringLiteral("Main (id=%1)").arg(n->id()));
    QCOMPARE(nodes->child(0)->text(1), QStringLiteral("Node"));
    QCOMPARE(nodes->child(1)->text(0), QString::number(m->id()));
    QVERIFY(t->topLevelItem(1)->child(0)->text(0).startsWith(QLatin1String("? ")));

    // Removal leaves the group item.
    delete m;
    // Deleting the object is enough to remove its row; the test makes no call to the editor.
    QCOMPARE(nodes->childCount(), 1);
    delete n;
    QCOMPARE(nodes->childCount(), 0);
    QCOMPARE(t->topLevelItemCount(), 2);
}

void NetEditCoreTest::granuleNodeListedTwice()
{
    Fixture f;
    Node *n = f.addNode(QPointF(0, 0));
    n->setType(Node::Junction);
    auto *g = new Granule(f.net);
    f.net->addItem(g, 0);
    g->addNode(n);
    // The granule is announced once more after the node joined it, as it was still empty when it
    // was added. The node is then expected in two rows.
    f.edit->objectAdded(g);
    QList<QTreeWidgetItem *> items;
    QTreeWidget *t = f.edit->objectsTree();
    for (QTreeWidgetItemIterator it(t); *it; ++it) {
        // The node has no name, so its rows can be found by the id as their whole text.
        if ((*it)->text(0) == QString::number(n->id()))
            items << *it;
    }
    QCOMPARE(items.size(), 2);
    f.edit->selectObjectInTree(n);
    QVERIFY(items.at(0)->isSelected());
    QVERIFY(items.at(1)->isSelected());
    // Two selected rows stand for one object, and the property editor must list that object once.
    QCOMPARE(f.edit->objectEditor()->objects(), QList<QObject *>{n});
}

void NetEditCoreTest::signalGroupSelection()
{
    Fixture f;
    auto *sg = new SignalGroup(f.net);
    f.net->addItem(sg, 0);
    Node *n = f.addNode(QPointF(0, 0));
    f.edit->selectObjectInTree(n);
    QCOMPARE(f.edit->objectEditor()->objects(), QList<QObject *>{n});
    // The node's selection is cleared before the group is chosen, so the property editor must show
    // the group alone with nothing left of the node.
    f.edit->objectsTree()->clearSelection();
    f.edit->selectObjectInTree(sg);
    QCOMPARE(f.edit->objectEditor()->objects(), QList<QObject *>{sg});
}

void NetEditCoreTest::edgeFromTreeIntoGeometryEdit()
{
    Fixture f;
    Node *a = f.addNode(QPointF(0, 0));
    Node *b = f.addNode(QPointF(50, 0));
    a->setType(Node::Junction);
    b->setType(Node::Junction);
    Edge *e = f.addEdge(a, b);
    GenericGraphicsItem *item = f.net->object2item(e);
    QVERIFY(item);
    f.edit->selectObjectInTree(e);
    // An edge picked in the tree goes into geometry editing and its item is not selected in the
    // scene, yet the property editor shows the edge all the same.
    QVERIFY(f.d->geometryEditItems.contains(item));
    QVERIFY(!item->isSelected());
    QCOMPARE(f.edit->objectEditor()->objects(), QList<QObject *>{e});
    // The next tree selection ends the edit.
    f.edit->objectsTree()->clearSelection();
    QVERIFY(f.d->geometryEditItems.isEmpty());
}

void NetEditCoreTest::hiddenLayerItemLifted()
{
    Fixture f;
    Node *n = f.addNode(QPointF(0, 0));
    GenericGraphicsItem *item = f.net->object2item(n);
    QVERIFY(item);
    // The parent is remembered before the selection moves the item, to check later that it returns
    // to the same place.
    QGraphicsItem *parent = item->parentItem();
    Layer *layer = Networkg::layerOf(item);
    QVERIFY(layer);
    layer->setVisible(false);
    f.edit->selectObjectInTree(n);
    // A child of a hidden item cannot be visible, so the item is moved below the selection layer
    // while it is selected. The cast is there because QCOMPARE needs both sides to have the same
    // type.
    QCOMPARE(item->parentItem(), static_cast<QGraphicsItem *>(f.net->layer(Networkg::layerSelection)));
    QVERIFY(item->isVisible());
    f.scene.clearSelection();
    f.edit->objectsTree()->clearSelection();
    // Emitted by hand so that the editor's handler runs whether or not clearing the selection sent
    // the signal. The item then goes back to its hidden layer and is invisible again.
    emit f.scene.selectionChanged();
    QCOMPARE(item->parentItem(), parent);
    QVERIFY(!item->isVisible());
}

// A scene selection of many scattered objects replaced by another that
// shares some of them: the tree's rows and the property tree show exactly
// the new one each time.
void NetEditCoreTest::sceneSelectionReplaced()
{
    Fixture f;
    QList<Node *> nodes;
    for (int i = 0; i < 300; ++i)
        nodes << f.addNode(QPointF(i * 20, 0));
    QList<Node *> evens, odds;
    for (int i = 0; i < nodes.size(); ++i)
        (i % 2 ? odds : evens) << nodes.at(i);
    // With 150 even and 150 odd nodes the steps select 150, 250, 50, 300, 150 and 0. The second
    // keeps 100 of the first, the third shares none with the second, and the last empties the
    // selection.
    const QList<QList<Node *>> steps{evens, odds + evens.mid(0, 100), evens.mid(100),
                                     nodes, evens, {}};
    for (const QList<Node *> &wanted : steps) {
        {
            // Keeps the scene from signalling for each item, so the editor sees one change for the
            // whole selection. The block has to end before the emit below, as a blocked scene
            // sends nothing.
            const QSignalBlocker blocker(&f.scene);
            f.scene.clearSelection();
            for (Node *n : wanted)
                f.net->object2item(n)->setSelected(true);
        }
        emit f.scene.selectionChanged();
        const QSet<Node *> want(wanted.cbegin(), wanted.cend());
        QSet<QObject *> inTree;
        for (QTreeWidgetItem *ti : f.edit->objectsTree()->selectedItems())
            inTree << f.d->treeItemObjects.value(ti);
        QCOMPARE(inTree.size(), want.size());
        const QList<QObject *> shown = f.edit->objectEditor()->objects();
        // The property editor's objects are a list, so the size check catches an object listed
        // twice, which the membership checks below would miss.
        QCOMPARE(shown.size(), want.size());
        for (Node *n : nodes) {
            QVERIFY(inTree.contains(n) == want.contains(n));
            QVERIFY(shown.contains(n) == want.contains(n));
            const QList<QTreeWidgetItem *> items = f.d->objectItems.values(n);
            QCOMPARE(items.size(), 1);
            QCOMPARE(items.first()->isSelected(), want.contains(n));
        }
    }
}

// The scene's selection reaches the tree as one change made of runs of
// rows: the cells selected are those that selecting each entry's row one
// after the other gives, lanes below their edges included.
void NetEditCoreTest::treeRowsAsOneByOne()
{
    Fixture f;
    QList<Node *> nodes;
    for (int i = 0; i < 90; ++i) {
        nodes << f.addNode(QPointF(i * 60, 0));
        nodes.last()->setType(Node::Junction);
    }
    QList<NetObject *> objects;
    for (int i = 0; i + 1 < nodes.size(); ++i) {
        Edge *e = f.addEdge(nodes.at(i), nodes.at(i + 1));
        // Each edge is followed by its own lanes, so the patterns below choose edges without some
        // of their lanes and lanes without their edge.
        objects << e;
        for (Lane *lane : e->lanes())
            objects << lane;
    }
    objects += QList<NetObject *>(nodes.cbegin(), nodes.cend());
    QTreeWidget *tree = f.edit->objectsTree();
    // Works on cells, one index per row and column, so a row selected in one column only would
    // show. As a set it leaves out the order, which may differ between the two ways.
    const auto cells = [tree] {
        const QModelIndexList indexes = tree->selectionModel()->selectedIndexes();
        return QSet<QModelIndex>(indexes.cbegin(), indexes.cend());
    };
    for (int step = 1; step <= 5; ++step) {
        QList<NetObject *> wanted;
        for (int i = 0; i < objects.size(); ++i) {
            // Step 1 takes everything. Later steps mix regular gaps with extra entries: step 4
            // gives 0, 3, 4, 8, 10, 12 and so on, so single rows and short runs both occur.
            if (i % step == 0 || i % 7 == 3)
                wanted << objects.at(i);
        }
        {
            const QSignalBlocker blocker(&f.scene);
            f.scene.clearSelection();
            for (NetObject *obj : qAsConst(wanted)) {
                if (GenericGraphicsItem *gi = f.net->object2item(obj))
                    gi->setSelected(true);
            }
        }
        emit f.scene.selectionChanged();
        const auto batch = cells();
        // The same entries one after the other, the editor not told.
        {
            // Blocks the tree's own signals so the editor does not react to the row by row
            // selection. The selection model is a separate object and keeps working.
            const QSignalBlocker blocker(tree);
            tree->selectionModel()->clearSelection();
            for (QGraphicsItem *gi : f.scene.selectedItems()) {
                for (QTreeWidgetItem *item : f.d->objectItems.values(f.net->item2object(gi)))
                    item->setSelected(true);
            }
        }
        // Without this, two empty selections would compare equal and the test would prove nothing.
        QVERIFY(!batch.isEmpty());
        QCOMPARE(batch, cells());
    }
}

// The tree's batched selection of given entries, straight: entries in any
// order, repeated, missing, a few of a long list, in lists at several depths;
// with clear the old selection goes, without it stays. The cells selected
// are those that selecting each entry's row one after the other gives.
void NetEditCoreTest::treeSelectItemsAsOneByOne_data()
{
    QTest::addColumn<QList<int>>("before");
    QTest::addColumn<QList<int>>("wanted");
    QTest::addColumn<bool>("clear");
    QList<int> many;
    // Gives 134 row numbers out of order: 0, 111, 222, 333, 44 and so on. 37 shares no factor with
    // 400, so none of them repeats; the repeats in the first row of data come from the appended
    // mid(5, 20).
    for (int i = 0; i < 400; i += 3)
        many << (i * 37) % 400;
    QTest::newRow("shuffled with repeats") << QList<int>{} << many + many.mid(5, 20) << true;
    QTest::newRow("few of a long list") << QList<int>{} << QList<int>{250, 3, 170, 3} << true;
    // Indexes 400 to 409 are entries of the short list, and 410 + 2 * i + j is sub-entry j of
    // entry 400 + i. So 415 lies under 402, 416 under 403 and 425 under 407. The -1 stands for a
    // missing entry.
    QTest::newRow("nested lists") << QList<int>{} << QList<int>{401, 415, 402, 425, 416, 400, -1}
                                  << true;
    QTest::newRow("replaced") << many << QList<int>{2, 5, 401, 7, 8, 9, 10} << true;
    QTest::newRow("added to") << QList<int>{1, 2, 3, 420} << many.mid(0, 90) << false;
    QTest::newRow("cleared") << many << QList<int>{} << true;
}

void NetEditCoreTest::treeSelectItemsAsOneByOne()
{
    QFETCH(QList<int>, before);
    QFETCH(QList<int>, wanted);
    QFETCH(bool, clear);
    ObjectsTree tree;
    tree.setColumnCount(2);
    tree.setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Entries 0..399 in one long list; 400.. below a second list, each
    // with two entries of its own.
    QList<QTreeWidgetItem *> entries;
    auto *longList = new QTreeWidgetItem(&tree, QStringList{"long"});
    for (int i = 0; i < 400; ++i)
        entries << new QTreeWidgetItem(longList, QStringList{QString::number(i), "x"});
    auto *shortList = new QTreeWidgetItem(&tree, QStringList{"short"});
    for (int i = 0; i < 10; ++i) {
        auto *entry = new QTreeWidgetItem(shortList, QStringList{QString::number(400 + i), "y"});
        entries << entry;
    }
    for (int i = 0; i < 10; ++i) {
        for (int j = 0; j < 2; ++j)
            entries << new QTreeWidgetItem(entries.at(400 + i), QStringList{"sub", "z"});
    }
    // Turns indexes into tree items in the given order, repeats included; a negative index becomes
    // a null pointer, which selectItems() has to pass over.
    const auto pick = [&](const QList<int> &which) {
        QList<QTreeWidgetItem *> items;
        for (int i : which)
            items << (i < 0 ? nullptr : entries.at(i));
        return items;
    };
    const auto cells = [&tree] {
        const QModelIndexList indexes = tree.selectionModel()->selectedIndexes();
        return QSet<QModelIndex>(indexes.cbegin(), indexes.cend());
    };
    tree.selectItems(pick(before), true);
    // The spy starts after the first selection, so it counts just the signals of the call under
    // test.
    QSignalSpy changes(&tree, &QTreeWidget::itemSelectionChanged);
    tree.selectItems(pick(wanted), clear);
    const auto batch = cells();
    // However many entries are given, the tree may signal at most twice, enough for one clearing
    // and one selecting. A signal for each row would fail here.
    QVERIFY(changes.count() <= 2);
    QList<QTreeWidgetItem *> selected;
    for (QTreeWidgetItem *item : entries) {
        if (item->isSelected())
            selected << item;
    }

    tree.selectionModel()->clearSelection();
    // The reference run starts from the same earlier selection. No data row has a missing entry in
    // "before", so unlike the loop over "wanted" this one needs no null check.
    for (QTreeWidgetItem *item : pick(before))
        item->setSelected(true);
    if (clear)
        tree.selectionModel()->clearSelection();
    for (QTreeWidgetItem *item : pick(wanted)) {
        if (item)
            item->setSelected(true);
    }
    QCOMPARE(batch, cells());
    QList<QTreeWidgetItem *> oneByOne;
    for (QTreeWidgetItem *item : entries) {
        if (item->isSelected())
            oneByOne << item;
    }
    QCOMPARE(selected, oneByOne);
    // Each list's entries come as runs in row order, the lists in the
    // order of their first entry.
    if (clear && !wanted.isEmpty()) {
        // The reference run has replaced the batched selection, so it is made again to look at the
        // order. Without clear, older entries could come first, and an empty selection has no
        // first item; the condition leaves both out.
        tree.selectItems(pick(wanted), true);
        QTreeWidgetItem *firstList = nullptr;
        // Null entries are passed over. In the nested row the first entry is 401, so the short
        // list has to come first.
        for (QTreeWidgetItem *item : pick(wanted)) {
            if (item) {
                firstList = item->parent();
                break;
            }
        }
        QCOMPARE(tree.selectedItems().first()->parent(), firstList);
    }
}

void NetEditCoreTest::removedObjectsForgotten_data()
{
    QTest::addColumn<int>("mode");
    QTest::newRow("edges chain") << 3;
    QTest::newRow("route") << 12;
    QTest::newRow("walking area") << 10;
    QTest::newRow("zone") << 17;
    QTest::newRow("polygon") << 15;
}

// Deletes an object the current mode still refers to and checks that the editor drops its
// pointers. Ending the mode and clear() then run on what is left, where a kept pointer would be
// used after the delete.
void NetEditCoreTest::removedObjectsForgotten()
{
    QFETCH(int, mode);
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    Node *a = f.addNode(QPointF(0, 0));
    Edge *e = f.addEdge(a, f.addNode(QPointF(50, 0)));
    // Indexed by the mode number from the data rows. A new row needs its action at that place
    // here, since the others are null.
    const char *actions[] = {nullptr, nullptr, nullptr, "addEdge", nullptr, nullptr,
                             nullptr, nullptr, nullptr, nullptr, "addWalkingArea", nullptr,
                             "addRoute", nullptr, nullptr, "addPolygon", nullptr, "addTaz"};
    f.action(actions[mode])->trigger();
    QCOMPARE(f.d->mode, mode);
    NetObject *victim = nullptr;
    switch (mode) {
    case 3:
        f.d->chainStartNode = a;
        f.d->firstLane = e->lane(0);
        victim = a;
        break;
    case 12: {
        auto *r = new Route(f.net);
        f.net->addItem(r, 0);
        r->addControlEdge(e);
        f.d->currentRoute = r;
        victim = r;
        break;
    }
    case 10: {
        auto *wa = new WalkingArea(f.net);
        f.net->addItem(wa, 0);
        f.d->currentWalkingArea = wa;
        victim = wa;
        break;
    }
    case 17: {
        auto *taz = new Taz(f.net);
        f.net->addItem(taz, 0);
        f.d->currentTaz = taz;
        victim = taz;
        break;
    }
    case 15:
        // Polygon mode has made its object on entry, so it is taken from the editor instead of
        // being created like the others.
        victim = f.d->newPolygon.data();
        break;
    }
    QVERIFY(victim);
    // In the first row the victim is the edge's start node, and the edge may go with it. The
    // QPointer is then null, and deleting null does nothing.
    QPointer<Edge> edge = e;
    f.d->templateEdge = e;
    f.d->hoverMarker->show();
    delete victim;
    // In the edge row the victim is an existing node and just the start of the chain, so only the
    // pointer is checked. In the other rows it is the object being built, and its loss ends the
    // mode.
    if (mode == 3)
        QVERIFY(!f.d->chainStartNode);
    else
        QCOMPARE(f.d->mode, 0); // its object under construction went
    QVERIFY(!f.d->hoverMarker->isVisible());
    delete edge.data();
    QVERIFY(!f.d->templateEdge);
    QVERIFY(!f.d->firstLane);
    // The mode's operations and the reset run on what is left.
    finishMode(f);
    f.edit->clear();
    QCOMPARE(s->count(), 0);
    QCOMPARE(f.d->mode, 0);
}

// Calls clear() with a selection, a property edit not yet pushed and a mode running, so that each
// kind of state has something to lose.
void NetEditCoreTest::clearEmptiesEverything()
{
    Fixture f;
    QUndoStack *s = f.edit->createUndoStack();
    Node *n = f.addNode(QPointF(0, 0), QStringLiteral("N"));
    f.addNode(QPointF(5, 5));
    f.edit->selectObjectInTree(n);
    emit f.edit->objectEditor()->beforePropertyChanged(n, "name");
    n->setObjectName(QStringLiteral("M"));
    emit f.edit->objectEditor()->propertyChanged(n, "name");
    f.action("addNode")->trigger();
    // The log is emptied after the mode has started, so the later comparison lists the calls made
    // by clear() alone.
    f.view->calls.clear();
    f.edit->clear();
    QCOMPARE(s->count(), 0);
    QVERIFY(!f.d->pendingPropertyCommand);
    QCOMPARE(f.d->mode, 0);
    // The group row stays and loses its children, just as it does when objects are deleted one at
    // a time.
    QCOMPARE(f.edit->objectsTree()->topLevelItemCount(), 1);
    QCOMPARE(f.edit->objectsTree()->topLevelItem(0)->childCount(), 0);
    QVERIFY(f.edit->objectEditor()->objects().isEmpty());
    QVERIFY(f.d->objectItems.isEmpty());
    QVERIFY(f.d->treeItemObjects.isEmpty());
    QVERIFY(f.net->children().isEmpty() || !f.net->findObject(-1));
    QCOMPARE(f.view->calls, QStringList{"setEnabledPath"});
    QVERIFY(f.view->enabledPath().isEmpty());
    // Waits beyond the batching time: if the timer survived clear(), the dropped rename would
    // reach the stack only now.
    QTest::qWait(150);
    QCOMPARE(s->count(), 0);
}

KAV_TEST(NetEditCoreTest)
#include "tst_neteditcore.moc"
