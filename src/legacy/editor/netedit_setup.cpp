// The legacy editor's set-up: the property editor's vocabulary, the tools
// and their lists, one show/hide action per layer, the keys that act on the
// view only, and the object tree.

#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"

#include "editor/common/neteditcommon_p.h"
#include "editor/common/objectstree_p.h"

#include "legacy/road/edge.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/layer.h"

#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGraphicsView>
#include <QHeaderView>
#include <QIcon>
#include <QKeySequence>

namespace {

// Sets up the legacy editor's controls from constant tables, which one pass of setup() turns into
// property-editor names, tool actions and key actions, each action being stored in the
// NetEditPrivate member its row points to. Layer actions come from the network's own layers
// instead of a table and are kept only in viewActions. The object names given to the actions
// matter later in the same pass, when connectSlotsByName() matches q's slots to its named
// children. Actions are therefore made and named before that call, and sorted into viewActions and
// inputActions for the rest of the editor.
QString trs(const char *text)
{
    // The context must stay equal to the one in the QT_TRANSLATE_NOOP marks, or the lookup finds
    // nothing and the source text comes back. The text is translated at the moment of the call, so
    // what setup() stores does not follow a later change of language by itself.
    return QCoreApplication::translate("NetEditPrivate", text);
}

// Names shown as themselves (translated).
const char *const plainNames[] = {
    QT_TRANSLATE_NOOP("NetEditPrivate", "Node"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Nodes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "nodes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "edges"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "lanes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Edge"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Edges"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Lane"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Lanes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Stoplines"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Stopline"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "stoplines"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Connection"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Connections"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "connections"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "CrossWalk"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "crosswalks"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Phase"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Phases"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Split"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Splits"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "splits"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "name"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "forward"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "forwardLanes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "backwardLanes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "width"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "length"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "offset"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "distance"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "type"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "allowed"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "disallowed"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Route"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Routes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "routes"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Detector"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Detectors"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "detectors"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Marking"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Markers"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "markers"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Granule"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "granule"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "Granules"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "items"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "phase"),
    QT_TRANSLATE_NOOP("NetEditPrivate", "radius"),
};

// Names shown under another text: name, display text.
const char *const decoratedNames[][2] = {
    {"CrossWalks", QT_TRANSLATE_NOOP("NetEditPrivate", "Crosswalks")},
    {"WalkingAreas", QT_TRANSLATE_NOOP("NetEditPrivate", "Walking areas")},
    {"WalkingArea", QT_TRANSLATE_NOOP("NetEditPrivate", "Walking area")},
    {"SignalGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group")},
    {"SignalGroups", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal groups")},
    {"Split::VehicleClasses", QT_TRANSLATE_NOOP("NetEditPrivate", "vehicle classes")},
    {"VehicleClasses", QT_TRANSLATE_NOOP("NetEditPrivate", "vehicle classes")},
    {"EmergencyDetector", QT_TRANSLATE_NOOP("NetEditPrivate", "Emergency call detector")},
    {"EmergencyDetectors", QT_TRANSLATE_NOOP("NetEditPrivate", "Emergency call detectors")},
    {"DetectorGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Group of detector")},
    {"DetectorGroups", QT_TRANSLATE_NOOP("NetEditPrivate", "Groups of detector")},
    {"CompositeDetector", QT_TRANSLATE_NOOP("NetEditPrivate", "Composite detector")},
    {"CompositeDetectors", QT_TRANSLATE_NOOP("NetEditPrivate", "Composite detectors")},
    {"CustomObject", QT_TRANSLATE_NOOP("NetEditPrivate", "Custom object")},
    {"CustomObjects", QT_TRANSLATE_NOOP("NetEditPrivate", "Custom objects")},
    {"PolygonObject", QT_TRANSLATE_NOOP("NetEditPrivate", "Polygon")},
    {"PolygonObjects", QT_TRANSLATE_NOOP("NetEditPrivate", "Polygons")},
    {"PtStop", QT_TRANSLATE_NOOP("NetEditPrivate", "Stop of PT")},
    {"PtStops", QT_TRANSLATE_NOOP("NetEditPrivate", "Stops of PT")},
};

// One row per tool. The table is walked once, so a new tool needs a row here, a QAction member,
// and a place in viewActions or inputActions, which are filled by hand.
struct ActionRow
{
    // A pointer to member, so that a constant table can say where the action goes before any
    // NetEditPrivate exists.
    QAction *NetEditPrivate::*member;
    // The object name, which decides the slots that connectSlotsByName() finds. It can differ from
    // the member: addEdgeAction is named addEdge, so its automatic slots start with on_addEdge_.
    const char *name;
    // Source text, only marked for translation in the table; trs() translates it when the action
    // is made.
    const char *text;
    const char *icon;
    // Null when the tool has no shortcut.
    const char *shortcut;
    bool checkable;
};

// The tools in the order they are made.
const ActionRow actionRows[] = {
    {&NetEditPrivate::createOdMatrix, "createOdMatrix",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Create demand matrix ..."),
     ":/images/create_od_matrix.png", nullptr, false},
    {&NetEditPrivate::createPedestrianMatrix, "createPedestrianMatrix",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Create pedestrian matrix ..."),
     ":/images/create_ped_od_matrix.png", nullptr, false},
    {&NetEditPrivate::addNode, "addNode", QT_TRANSLATE_NOOP("NetEditPrivate", "Add nodes mode"),
     ":/images/add_node.png", "Alt+N", true},
    {&NetEditPrivate::addEdgeAction, "addEdge",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add edges mode"), ":/images/add_edge.png", "Alt+E",
     true},
    {&NetEditPrivate::wireframe, "wireframe", QT_TRANSLATE_NOOP("NetEditPrivate", "Wireframe"),
     ":/images/wireframe.png", "Ctrl+W", true},
    {&NetEditPrivate::addJunction, "addJunction",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add junctions mode"), ":/images/add_junction.png",
     "Alt+J", true},
    {&NetEditPrivate::addLanesConnection, "addLanesConnection",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Lanes connection mode"), ":/images/add_conn.png",
     "Alt+C", true},
    {&NetEditPrivate::addDetector, "addDetector",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add detectors mode"), ":/images/add_dt.png", "Alt+D",
     true},
    {&NetEditPrivate::addEmergencyDetector, "addEmergencyDetector",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add emergency detectors mode"), ":/images/add_edt.png",
     nullptr, true},
    {&NetEditPrivate::addCompositeDetector, "addCompositeDetector",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add composite detectors mode"),
     ":/cursors/join_dt_groups_cursor.png", nullptr, true},
    {&NetEditPrivate::actionJoin_nodes_mode, "actionJoin_nodes_mode",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Join nodes mode"), ":/images/nodes_join.png", nullptr,
     true},
    {&NetEditPrivate::addCrosswalk, "addCrosswalk",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add crosswalk mode"), ":/images/add_crosswalk.png",
     "Alt+W", true},
    {&NetEditPrivate::addWalkingArea, "addWalkingArea",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add walking area mode"), ":/images/add_wa.png",
     "Alt+K", true},
    {&NetEditPrivate::addRoute, "addRoute", QT_TRANSLATE_NOOP("NetEditPrivate", "Add route mode"),
     ":/cursors/add_route.png", "Alt+R", true},
    {&NetEditPrivate::addPolygon, "addPolygon",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add polygon mode"), ":/images/add_polygon.png",
     "Alt+P", true},
    {&NetEditPrivate::addPtStop, "addPtStop",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Add PT stop mode"), ":/images/add_pt_stop.png",
     "Alt+S", true},
    {&NetEditPrivate::actionFull_connections_view, "actionFull_connections_view",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Full connections view"),
     ":/images/full_connections_view.png", nullptr, true},
};

// One row per key action. Unlike the tools, these are connected explicitly and are neither
// checkable nor given an icon.
struct KeyRow
{
    QAction *NetEditPrivate::*member;
    const char *name;
    const char *text;
    const char *key;
    // The string made by SLOT(), resolved by name at run time: a misspelt slot still compiles and
    // only gives a warning when connect() fails.
    const char *slot;
};

// The plain-letter keys of the view.
const KeyRow keyRows[] = {
    {&NetEditPrivate::actionSelectLanesEdge, "actionSelectLanesEdge",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Select edge"), "E", SLOT(selectLanesEdge())},
    {&NetEditPrivate::actionSetConnectionEdit, "actionSetConnectionEdit",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Edit connection"), "C", SLOT(editConnections())},
    {&NetEditPrivate::actionSetCrosswalkEdit, "actionSetCrosswalkEdit",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Edit crosswalk"), "W", SLOT(editCrosswalks())},
    {&NetEditPrivate::actionSetWAEdit, "actionSetWAEdit",
     QT_TRANSLATE_NOOP("NetEditPrivate", "Edit walking area"), "A", SLOT(editWalkingArea())},
};

} // namespace

// Expects objectEditor to be set, while net and view may be null: without net there are no layer
// actions, without view the key actions belong to no widget. A second run would make every action
// again and append to both lists again.
void NetEditPrivate::setup()
{
    // 1-3: the property editor's settings and vocabulary.
    objectEditor->setEditorProperties(QVariant::Double, QStringLiteral("decimals"), 8);
    // Both lane counts accept 0 to Edge::maxLanes, so an edge can be one-way, with 0 lanes in one
    // direction.
    for (const QString &lanes : {QStringLiteral("forwardLanes"), QStringLiteral("backwardLanes")}) {
        objectEditor->setEditorProperties(lanes, QStringLiteral("minimum"), 0);
        objectEditor->setEditorProperties(lanes, QStringLiteral("maximum"), Edge::maxLanes);
    }
    // The untranslated name is the key and its translation the display text, so the key stays the
    // same in every language.
    for (const char *name : plainNames)
        objectEditor->addNameDecorator(QString::fromLatin1(name), trs(name));
    // Here key and text differ: PtStop, for example, is shown as the translation of "Stop of PT".
    for (const auto &row : decoratedNames)
        objectEditor->addNameDecorator(QString::fromLatin1(row[0]), trs(row[1]));
    addCommonNameDecorators(objectEditor);
    objectEditor->hideProperty(QStringLiteral("objectName"));

    // 4-5: the tools.
    for (const ActionRow &row : actionRows) {
        // q is the parent, so it owns the action and connectSlotsByName(q) can find it among its
        // children.
        auto *a = new QAction(QIcon(QString::fromLatin1(row.icon)), trs(row.text), q);
        a->setObjectName(QString::fromLatin1(row.name));
        a->setCheckable(row.checkable);
        if (row.shortcut)
            a->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut)));
        // Fills the member named by the row; for the first row this is createOdMatrix = a. Code
        // further down uses these members, so the loop has to come first.
        this->*row.member = a;
    }
    // These two come first in viewActions, followed by the layer actions in layer order.
    viewActions << wireframe << actionFull_connections_view;

    // 6: one show/hide action per layer, in the layers' order.
    QList<Layer *> layers = net ? net->layers() : QList<Layer *>();
    // Takes layers from a local list, so the network's own list is not changed.
    while (!layers.isEmpty()) {
        Layer *layer = layers.takeFirst();
        const QString name = layer->objectName();
        // The layer is the parent, so the action is deleted together with its layer.
        auto *a = new QAction(layer);
        a->setObjectName(QStringLiteral("action") + name);
        a->setCheckable(true);
        // Starts checked without calling trigger_layer(): setChecked() does not emit triggered(),
        // which comes only from an activation.
        a->setChecked(true);
        a->setText(q->dn(name));
        // The pattern is translated before %1 is filled in, so one translation serves every layer.
        a->setToolTip(trs(QT_TRANSLATE_NOOP("NetEditPrivate", "Show/Hide %1"))
                          .arg(q->dn(name.toLower())));
        // A layer named Nodes would look for :/images/show_nodes.png.
        const QString icon = QStringLiteral(":/images/show_%1.png").arg(name.toLower());
        // A layer without such an image keeps an action with text only.
        if (QFileInfo::exists(icon))
            a->setIcon(QIcon(icon));
        // All layer actions share this one slot.
        QObject::connect(a, SIGNAL(triggered(bool)), q, SLOT(trigger_layer(bool)));
        viewActions << a;
    }

    // 7: the keys that act while the view has the focus.
    for (const KeyRow &row : keyRows) {
        auto *a = new QAction(trs(row.text), q);
        a->setObjectName(QString::fromLatin1(row.name));
        a->setShortcut(QKeySequence(QString::fromLatin1(row.key)));
        // Limits the plain letters to the time when the view or a child of it has the focus, so
        // that typing an E or a C in another widget does not start a command. This context works
        // only through the widget the action is added to, hence the addAction() below.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        if (view)
            view->addAction(a);
        QObject::connect(a, SIGNAL(triggered()), q, row.slot);
        this->*row.member = a;
    }

    // 8: the object tree.
    createObjectsTree();
    // Replaces the tooltip that Qt would otherwise derive from the action's text; the tools loop
    // must have made the action by now.
    actionFull_connections_view->setToolTip(
        trs(QT_TRANSLATE_NOOP("NetEditPrivate", "Toggle full/simple connections view")));

    // 9-11.
    QMetaObject::connectSlotsByName(q);
    // Every tool of actionRows except the two already in viewActions. The order is set here and
    // differs from the table's.
    inputActions << createOdMatrix << createPedestrianMatrix << addNode << addEdgeAction
                 << addJunction << addCrosswalk << addWalkingArea << addRoute << addPolygon
                 << addPtStop << addLanesConnection << addDetector << addEmergencyDetector
                 << addCompositeDetector << actionJoin_nodes_mode;
    // Records the view's drag mode as it was at set-up; without a view, savedDragMode stays
    // NoDrag.
    if (view)
        savedDragMode = view->dragMode();
}
