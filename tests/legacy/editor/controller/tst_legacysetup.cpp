// The legacy editor's set-up: tools, their lists and tool bars, the layer
// actions, the keys of the view, the vocabulary and the object tree widget.
#include "controllerfixture.h"

#include "testregistry.h"

#include "legacy/road/edge.h"
#include "legacy/scene/layer.h"

#include "propertyeditor/objecteditortree.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeySequence>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QToolBar>
#include <QUndoStack>
#include <QtTest>

using namespace LegacyControllerTest;

// Checks what a newly built legacy editor hands to its host: tool and layer actions, tool bars,
// keys, display names, the object tree and the range of lane counts. Test functions build their
// own Editor, so no state passes between them and they can run in any order. Qt Test finds them as
// private slots; a slot ending in _data fills a table, and the slot without that ending runs once
// for each row. The tests go partly through the public calls of the editor and partly through its
// private data, reached as e.d.
class TestLegacySetup : public QObject
{
    Q_OBJECT

private slots:
    void actionTable_data();
    void actionTable();
    void actionLists();
    void layerActions();
    void toolBars();
    void toolIconsDistinct();
    void viewKeys();
    void displayNames_data();
    void displayNames();
    void treeWidget();
    void laneCountRange();
};

// One row for each tool action, seventeen in all: fifteen for the input list and two for the view
// list. The object name is also the row name, so a failure names the action. A new tool needs a
// row here and a place in the list that actionLists() compares.
void TestLegacySetup::actionTable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("icon");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<bool>("checkable");
    QTest::addColumn<QString>("list");

    // The values are streamed in the order of the addColumn calls above. A new column has to be
    // added there, here and as a QFETCH in actionTable(), or Qt Test stops on the mismatch.
    auto row = [](const char *name, const char *text, const char *icon, const char *sc,
                  bool checkable, const char *list) {
        QTest::newRow(name) << QString::fromLatin1(name) << QString::fromLatin1(text)
                            << QString::fromLatin1(icon) << QString::fromLatin1(sc) << checkable
                            << QString::fromLatin1(list);
    };
    row("createOdMatrix", "Create demand matrix ...", ":/images/create_od_matrix.png", "", false,
        "input");
    row("createPedestrianMatrix", "Create pedestrian matrix ...",
        ":/images/create_ped_od_matrix.png", "", false, "input");
    row("addNode", "Add nodes mode", ":/images/add_node.png", "Alt+N", true, "input");
    row("addEdge", "Add edges mode", ":/images/add_edge.png", "Alt+E", true, "input");
    row("wireframe", "Wireframe", ":/images/wireframe.png", "Ctrl+W", true, "view");
    row("addJunction", "Add junctions mode", ":/images/add_junction.png", "Alt+J", true, "input");
    row("addLanesConnection", "Lanes connection mode", ":/images/add_conn.png", "Alt+C", true,
        "input");
    row("addDetector", "Add detectors mode", ":/images/add_dt.png", "Alt+D", true, "input");
    row("addEmergencyDetector", "Add emergency detectors mode", ":/images/add_edt.png", "", true,
        "input");
    row("addCompositeDetector", "Add composite detectors mode",
        ":/cursors/join_dt_groups_cursor.png", "", true, "input");
    row("actionJoin_nodes_mode", "Join nodes mode", ":/images/nodes_join.png", "", true, "input");
    row("addCrosswalk", "Add crosswalk mode", ":/images/add_crosswalk.png", "Alt+W", true,
        "input");
    row("addWalkingArea", "Add walking area mode", ":/images/add_wa.png", "Alt+K", true, "input");
    row("addRoute", "Add route mode", ":/cursors/add_route.png", "Alt+R", true, "input");
    row("addPolygon", "Add polygon mode", ":/images/add_polygon.png", "Alt+P", true, "input");
    row("addPtStop", "Add PT stop mode", ":/images/add_pt_stop.png", "Alt+S", true, "input");
    row("actionFull_connections_view", "Full connections view",
        ":/images/full_connections_view.png", "", true, "view");
}

// Looks up the row's action by object name in a new editor and compares it with the row. It proves
// only that the action is in the right list; the order is left to actionLists().
void TestLegacySetup::actionTable()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, icon);
    QFETCH(QString, shortcut);
    QFETCH(bool, checkable);
    QFETCH(QString, list);

    Editor e;
    // The temporary byte array lives until the end of this statement, so the pointer is valid for
    // the whole lookup.
    QAction *a = e.action(name.toLatin1().constData());
    // A failed QVERIFY returns from the test, which keeps the lines below from using a null
    // action.
    QVERIFY(a);
    // As a child of the editor the action is destroyed with it, so a host must not keep the
    // pointer longer.
    QCOMPARE(a->parent(), e.edit);
    QCOMPARE(a->text(), text);
    QCOMPARE(a->shortcut(), QKeySequence(shortcut));
    QCOMPARE(a->isCheckable(), checkable);
    // A new editor starts with no tool switched on. Actions that aren't checkable pass this too.
    QVERIFY(!a->isChecked());
    // The icon is the resource file's image.
    QVERIFY2(QFileInfo::exists(icon), qPrintable(icon));
    QVERIFY(!a->icon().isNull());
    // QIcon has no comparison, so both icons are drawn at 16 pixels and compared as images. The
    // two checks before this keep a pair of empty images from passing as equal.
    QCOMPARE(a->icon().pixmap(16).toImage(), QIcon(icon).pixmap(16).toImage());
    // A list value other than "input" selects the view actions, so a misspelt one would be
    // searched for there.
    const QList<QAction *> inList = list == QLatin1String("input") ? e.edit->inputActions()
                                                                    : e.edit->viewActions();
    QVERIFY(inList.contains(a));
    QVERIFY(!e.edit->dbActions().contains(a));
}

// Compares the input list name by name, so order counts: the input tool bar shows the actions in
// this same order, as toolBars() checks.
void TestLegacySetup::actionLists()
{
    Editor e;
    QStringList input;
    for (QAction *a : e.edit->inputActions())
        input << a->objectName();
    QCOMPARE(input, QStringList({"createOdMatrix", "createPedestrianMatrix", "addNode", "addEdge",
                                 "addJunction", "addCrosswalk", "addWalkingArea", "addRoute",
                                 "addPolygon", "addPtStop", "addLanesConnection", "addDetector",
                                 "addEmergencyDetector", "addCompositeDetector",
                                 "actionJoin_nodes_mode"}));
    QVERIFY(e.edit->dbActions().isEmpty());
    // QAction falls back to its text for a tool tip, which here would be "Full connections view";
    // the editor must set this one itself.
    QCOMPARE(e.action("actionFull_connections_view")->toolTip(),
             QStringLiteral("Toggle full/simple connections view"));
    // The drag mode the view had is kept for the end of a mode.
    QCOMPARE(e.d->savedDragMode, e.view->dragMode());
}

void TestLegacySetup::layerActions()
{
    Editor e;
    const QList<QAction *> view = e.edit->viewActions();
    // Two tools come first, then one action for each of the sixteen layers. The offset of 2 in the
    // lookups below rests on this.
    QCOMPARE(view.size(), 2 + 16);
    QCOMPARE(view.at(0)->objectName(), QStringLiteral("wireframe"));
    QCOMPARE(view.at(1)->objectName(), QStringLiteral("actionFull_connections_view"));
    // The three lists run in parallel: entry i of texts and tips belongs to layer i. A layer added
    // to one must be added to all at the same place.
    const QStringList layers = {"Geometries", "Edges", "Lanes", "PtStops", "Marking", "Nodes",
                                "Connections", "Crosswalks", "Stoplines", "Splits", "Routes",
                                "EmergencyDetectors", "Detectors", "DetectorGroups",
                                "CompositeDetectors", "Markers"};
    const QStringList texts = {"Geometry objects", "Edges", "Lanes", "Stops of PT", "Marking",
                               "Nodes", "Connections", "Crosswalks", "Stoplines", "Splits",
                               "Routes", "Emergency call detectors", "Detectors",
                               "Groups of detector", "Composite detectors", "Markers"};
    // The tips aren't just the texts in lower case. "Marking" has the tip "marking lines", and
    // "Emergency call detectors" has "emergency detectors".
    const QStringList tips = {"geometry objects", "edges", "lanes", "Stops of PT",
                              "marking lines", "nodes", "connections", "crosswalks", "stoplines",
                              "splits", "routes", "emergency detectors", "detectors",
                              "groups of detector", "composite detectors", "markers"};
    for (int i = 0; i < layers.size(); ++i) {
        // For i = 5 this is view.at(7), the action "actionNodes" of the layer "Nodes".
        QAction *a = view.at(2 + i);
        QCOMPARE(a->objectName(), QStringLiteral("action") + layers.at(i));
        // A layer action belongs to its layer, unlike the tool actions, which belong to the
        // editor.
        QCOMPARE(a->parent(), e.net->layer(layers.at(i)));
        QCOMPARE(a->text(), texts.at(i));
        QCOMPARE(a->toolTip(), QStringLiteral("Show/Hide %1").arg(tips.at(i)));
        QVERIFY(a->isCheckable());
        QVERIFY(a->isChecked());
        const QString icon = QStringLiteral(":/images/show_%1.png").arg(layers.at(i).toLower());
        // Passes in two cases: the file exists and the icon is set, or neither is there. "PtStops"
        // leads to ":/images/show_ptstops.png".
        QCOMPARE(a->icon().isNull(), !QFileInfo::exists(icon));
    }

    // Switching a layer action hides and shows its layer.
    Layer *nodes = e.net->layer(QStringLiteral("Nodes"));
    QAction *nodesAction = view.at(2 + layers.indexOf("Nodes"));
    // The action starts checked, so the first trigger unchecks it and hides the layer, and the
    // second brings both back.
    nodesAction->trigger();
    QVERIFY(!nodes->isVisible());
    nodesAction->trigger();
    QVERIFY(nodes->isVisible());

    // A layer without an icon file gets none; its texts are still set.
    QGraphicsScene scene;
    Kavrelg net(&scene);
    // The layer has to be in the network before the editor is built below, since the test expects
    // its action in the list straight after construction.
    net.insertLayer(QStringLiteral("Extra"), QString());
    TestHostView hostView(&scene);
    auto *edit = new NetEdit(&net, &hostView);
    QAction *extra = edit->viewActions().last();
    QCOMPARE(extra->objectName(), QStringLiteral("actionExtra"));
    QVERIFY(extra->icon().isNull());
    QCOMPARE(extra->text(), QStringLiteral("Extra"));
    // With no wording of its own, the tip is made from the layer name in lower case: "Extra" gives
    // "Show/Hide extra".
    QCOMPARE(extra->toolTip(), QStringLiteral("Show/Hide extra"));
    // Deleted by hand while the view, the network and the scene on the stack still exist.
    delete edit;
}

// Each bar must carry exactly the actions of its list, in the same order. The database bar is
// created too, though its list is empty.
void TestLegacySetup::toolBars()
{
    Editor e;
    struct Bar
    {
        QToolBar *bar;
        const char *name;
        const char *title;
        QList<QAction *> actions;
    };
    const Bar bars[] = {
        {e.edit->createViewToolbar(), "viewToolbar", "Network items", e.edit->viewActions()},
        {e.edit->createInputToolbar(), "actionsToolbar", "Network actions",
         e.edit->inputActions()},
        {e.edit->createDBToolbar(), "dbToolbar", "Database actions", {}},
    };
    for (const Bar &b : bars) {
        QCOMPARE(b.bar->objectName(), QString::fromLatin1(b.name));
        QCOMPARE(b.bar->windowTitle(), QString::fromLatin1(b.title));
        QCOMPARE(b.bar->actions(), b.actions);
        // The test disposes of the bars it asked for. A tool bar doesn't own the actions added to
        // it, so they live on with the editor and the layers.
        delete b.bar;
    }
}

// Tools are told apart by their pictures: no two actions of the tool bars
// show the same icon.
void TestLegacySetup::toolIconsDistinct()
{
    Editor e;
    const QList<QAction *> actions = e.edit->inputActions() + e.edit->viewActions();
    // Each drawn icon with the text of its action, which the failure message needs to name both
    // tools.
    QList<QPair<QString, QImage>> seen;
    int drawn = 0;
    for (QAction *a : actions) {
        // Layers may lack an icon file. Two empty images would compare as equal and fail the test
        // wrongly.
        if (a->icon().isNull())
            continue;
        ++drawn;
        // Comparing drawn pixels also catches two different files that hold the same picture.
        const QImage image = a->icon().pixmap(24, 24).toImage();
        // Each icon is compared with those before it, so every pair is checked once.
        for (const auto &other : qAsConst(seen)) {
            QVERIFY2(other.second != image,
                     qPrintable(QStringLiteral("'%1' and '%2' show the same icon")
                                    .arg(other.first, a->text())));
        }
        seen.append(qMakePair(a->text(), image));
    }
    // Keeps the loop from passing because hardly anything was drawn. The seventeen tools alone
    // don't reach the bound; at least four layers must have icons as well.
    QVERIFY(drawn > 20);
}

void TestLegacySetup::viewKeys()
{
    // The window goes last: the editor's view leaves it first.
    QWidget window;
    Editor e;
    e.view->resize(200, 200);
    // A second widget that can take the focus, to show which keys work only in the view.
    auto *other = new QLineEdit;
    auto *layout = new QHBoxLayout(&window);
    layout->addWidget(e.view);
    layout->addWidget(other);
    // The host shows the tools in its tool bars.
    layout->addWidget(e.edit->createViewToolbar());
    window.show();
    // The focus changes and shortcuts below need a window that is really on screen.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    struct Key
    {
        const char *name;
        const char *text;
        Qt::Key key;
    };
    // Plain letters without a modifier. They must act in the view, yet leave typing in a
    // neighbouring field alone.
    const Key keys[] = {{"actionSelectLanesEdge", "Select edge", Qt::Key_E},
                        {"actionSetConnectionEdit", "Edit connection", Qt::Key_C},
                        {"actionSetCrosswalkEdit", "Edit crosswalk", Qt::Key_W},
                        {"actionSetWAEdit", "Edit walking area", Qt::Key_A}};
    for (const Key &k : keys) {
        QAction *a = e.action(k.name);
        QVERIFY(a);
        QCOMPARE(a->text(), QString::fromLatin1(k.text));
        QCOMPARE(a->shortcut(), QKeySequence(k.key));
        // These actions hang on the view itself and appear in neither list, so no tool bar shows
        // them.
        QVERIFY(e.view->actions().contains(a));
        QVERIFY(!e.edit->inputActions().contains(a));
        QVERIFY(!e.edit->viewActions().contains(a));
        // A new spy for each key starts at 0; it must stay there after the key in the line edit
        // and reach 1 after the key in the view.
        QSignalSpy spy(a, &QAction::triggered);
        other->setFocus();
        // Focus can arrive later, through the event loop, so it is polled for rather than checked
        // once.
        QTRY_VERIFY(other->hasFocus());
        QTest::keyClick(other, k.key);
        QCOMPARE(spy.count(), 0);
        e.view->setFocus();
        QTRY_VERIFY(e.view->hasFocus());
        QTest::keyClick(e.view, k.key);
        QCOMPARE(spy.count(), 1);
    }

    // Ctrl+W switches the wire frame from anywhere in the window.
    QAction *wire = e.action("wireframe");
    other->setFocus();
    QTest::keyClick(other, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(wire->isChecked());
    QTest::keyClick(other, Qt::Key_W, Qt::ControlModifier);
    QVERIFY(!wire->isChecked());
}

void TestLegacySetup::displayNames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    // Names that are shown unchanged. The lookup heeds case: "CrossWalk" stays as it is, while
    // "CrossWalks" in the next table becomes "Crosswalks".
    const char *const plain[] = {
        "Node", "Nodes", "nodes", "edges", "lanes", "Edge", "Edges", "Lane", "Lanes",
        "Stoplines", "Stopline", "stoplines", "Connection", "Connections", "connections",
        "CrossWalk", "crosswalks", "Phase", "Phases", "Split", "Splits", "splits", "name",
        "forward", "forwardLanes", "backwardLanes", "width", "length", "offset", "distance",
        "type", "allowed", "disallowed", "Route", "Routes", "routes", "Detector", "Detectors",
        "detectors", "Marking", "Markers", "markers", "Granule", "granule", "Granules", "items",
        "phase", "radius"};
    for (const char *n : plain)
        QTest::newRow(n) << QString::fromLatin1(n) << QString::fromLatin1(n);
    // Pairs of internal name and shown text, which differ except in the last three.
    const char *const other[][2] = {
        {"CrossWalks", "Crosswalks"},
        {"walkingareas", "walking areas"},
        {"SignalGroups", "Signal groups"},
        {"pos", "position"},
        {"qreal", "floating"},
        {"vcIgnoring", "no one"},
        {"vcAll", "all"},
        {"Split::VehicleClasses", "vehicle classes"},
        {"EmergencyDetector", "Emergency call detector"},
        {"DetectorGroup", "Group of detector"},
        {"extended", "user data"},
        {"PolygonObjects", "Polygons"},
        {"tlId", "Number in RC"},
        {"ptstops", "Stops of PT"},
        {"max_unconnected_time", "max. unconnected time"},
        {"excludeFromNodeShape", "exclude from node shape"},
        // Names without a display name are shown as themselves.
        {"Crosswalks", "Crosswalks"},
        {"Taz", "Taz"},
        {"lanesCount", "lanesCount"},
    };
    for (const auto &o : other)
        QTest::newRow(o[0]) << QString::fromLatin1(o[0]) << QString::fromLatin1(o[1]);
}

void TestLegacySetup::displayNames()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    Editor e;
    QCOMPARE(e.edit->dn(name), shown);
}

void TestLegacySetup::treeWidget()
{
    Editor e;
    QTreeWidget *tree = e.edit->objectsTree();
    QCOMPARE(tree->objectName(), QStringLiteral("objectsTree"));
    // The tree comes without a parent, so the host is free to place it in its own window.
    QVERIFY(!tree->parent());
    QVERIFY(tree->alternatingRowColors());
    QVERIFY(tree->isAnimated());
    QCOMPARE(tree->selectionMode(), QAbstractItemView::ExtendedSelection);
    QVERIFY(!tree->header()->isHidden());
    QCOMPARE(tree->header()->defaultSectionSize(), 154);
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Object"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Type"));
    // With sorting off, entries keep the places where they were inserted.
    QVERIFY(!tree->isSortingEnabled());
    QCOMPARE(e.edit->objectEditor()->objectName(), QStringLiteral("objectEditor"));
    // No undo stack until the host asks for one; then always the same.
    QVERIFY(!e.d->undoStack);
    QUndoStack *stack = e.edit->createUndoStack();
    QCOMPARE(stack->parent(), e.edit);
    // A second call must return the same stack; a new one would leave the host with a history that
    // no longer grows.
    QCOMPARE(e.edit->createUndoStack(), stack);
    // The snapping marker waits hidden in the scene.
    QVERIFY(e.d->markerCircle);
    QCOMPARE(e.d->markerCircle->scene(), &e.scene);
    QVERIFY(!e.d->markerCircle->isVisible());
    // The scene draws higher values on top, so the marker covers top-level items with a value
    // below 100.
    QCOMPARE(e.d->markerCircle->zValue(), 100.0);
}

// The property editor offers lane counts within the bound of the edge.
void TestLegacySetup::laneCountRange()
{
    Editor e;
    for (const QString &name : {QStringLiteral("forwardLanes"), QStringLiteral("backwardLanes")}) {
        const QMap<QString, QVariant> settings = e.edit->objectEditor()->editorProperties(name);
        QCOMPARE(settings.value(QStringLiteral("minimum")), QVariant(0));
        // Compared with the constant rather than a number, so the property editor has to follow
        // when the bound of the edge changes.
        QCOMPARE(settings.value(QStringLiteral("maximum")), QVariant(Edge::maxLanes));
    }
    // Pins the bound itself; the loop above would pass with any value used on both sides.
    QCOMPARE(Edge::maxLanes, 50);
}

KAV_TEST(TestLegacySetup)
#include "tst_legacysetup.moc"
