/*
 * Runs the interactive side of a road network editor: it builds the tool actions, property editor
 * and object tree, and keeps them in step with the network and its graphics scene. A tool action
 * ends up in enterMode, which closes the running mode through finishMode before it starts the
 * next, so unfinished objects are recorded for undo or deleted at that point. The edge tools build
 * chains: each new edge or edge group starts at chainStartNode and leaves its end node there for
 * the next one. Additions reported by the network update the tree, while a tree selection is
 * carried over to the scene and the property editor, with guard flags raised meanwhile. When an
 * object goes away, forgetObject has to clear the editor's references to it, because the mode
 * state, highlights and edit lists are shared by nearly all methods here.
 */
#include "netedit.h"
#include "netedit_p.h"
#include "neteditcommon_p.h"

#include "connectiong.h"
#include "connectionline.h"
#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "layer.h"
#include "netcommands.h"
#include "networkg.h"
#include "crosswalkg.h"
#include "tazg.h"
#include "walkingareag.h"
#include "topologycommands.h"
#include "undocommands.h"
#include "undosnapshot_p.h"

#include "control/compositedetector.h"
#include "geometry/geoutil.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/odmatrix.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "control/taz.h"
#include "control/trafficstate.h"
#include "model/netobject.h"
#include "model/polygonobject.h"
#include "road/crosswalk.h"
#include "road/stopline.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/walkingarea.h"

#include "propertyeditor/objecteditortree.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QFile>
#include <QGraphicsEllipseItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QHeaderView>
#include <QIcon>
#include <QMainWindow>
#include <QMenu>
#include <QPainterPath>
#include <QPixmap>
#include <QTimerEvent>
#include <QToolBar>
#include <QTreeWidget>
#include <QUndoStack>

#include <algorithm>

namespace Kavrelga {

namespace {

// Looks the text up under the context NetEditPrivate, which has to match the context given to
// QT_TRANSLATE_NOOP in the tables below. With another context no translation would be found and
// the English source text would come back.
QString trp(const char *text)
{
    return QCoreApplication::translate("NetEditPrivate", text);
}

// The cursor is a resource path, and a null path means that the mode keeps the normal pointer. The
// two hot values are the pixel of the picture that counts as the mouse position, so 2, 2 lies
// slightly inside the upper left corner.
struct ModeInfo
{
    const char *cursor;
    int hotX, hotY;
};

// The mode numbers are the ones the triggered slots at the end pass to enterMode, and finishMode
// switches on the same values. They have to be changed in all of these places together. A number
// without a case gets the null cursor.
ModeInfo modeInfo(int mode)
{
    switch (mode) {
    case 1: return {":/kavrelga/cursors/add_node_cursor.png", 2, 2};
    case 2: return {":/kavrelga/cursors/add_junction_cursor.png", 2, 2};
    case 3:
    case 4: return {":/kavrelga/cursors/add_edge_cursor.png", 0, 0};
    case 5: return {":/kavrelga/cursors/add_conn_cursor.png", 0, 0};
    case 6: return {":/kavrelga/cursors/add_dt_cursor.png", 0, 0};
    case 7: return {":/kavrelga/cursors/add_edt_cursor.png", 0, 0};
    case 8: return {":/kavrelga/cursors/join_dt_groups_cursor.png", 0, 0};
    case 9: return {":/kavrelga/cursors/add_crosswalk_cursor.png", 0, 0};
    case 10: return {":/kavrelga/cursors/add_wa_cursor.png", 0, 0};
    case 11: return {":/kavrelga/cursors/join_nodes_cursor.png", 2, 2};
    case 12: return {":/kavrelga/cursors/add_route.png", 0, 0};
    case 15: return {":/kavrelga/cursors/add_polygon_cursor.png", 2, 2};
    case 16: return {":/kavrelga/cursors/add_pt_stop_cursor.png", 2, 2};
    case 17: return {":/kavrelga/cursors/add_taz_cursor.png", 0, 0};
    case 18: return {":/kavrelga/cursors/paste_cursor.png", 0, 0};
    default: return {nullptr, 0, 0};
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Set-up

QAction *NetEditPrivate::createAction(const QString &icon, const QString &name,
                                      const QString &text, const char *shortcut)
{
    // Parenting the action to q matters beyond ownership: connectSlotsByName searches the children
    // of q, and the object name set next decides which slot it finds.
    auto *a = new QAction(QIcon(icon), text, q);
    a->setObjectName(name);
    a->setCheckable(true);
    if (shortcut) {
        const QString sc = QString::fromLatin1(shortcut);
        a->setShortcut(QKeySequence(sc));
        // The shortcut is written out in the tooltip, so the node tool shows "Add nodes mode
        // (Alt+N)". An action without a shortcut keeps the tooltip Qt derives from its text.
        a->setToolTip(QStringLiteral("%1 (%2)").arg(a->text(), sc));
    }
    return a;
}

// Builds the editor parts in a fixed order: property editor, actions, object tree, then the
// connection of slots by name. It reads net and view, so both must be set before the call. Without
// a network no layer actions are made, and without a view the bound actions are attached to no
// widget.
void NetEditPrivate::setup()
{
    // Property editor and the vocabulary of the network.
    objectEditor = new ObjectEditorTree(nullptr);
    objectEditor->setObjectName(QStringLiteral("objectEditor"));
    objectEditor->allowDynamicPropertyType(false);
    // Two decimals are requested both by value type and, below, by property name for x, y and pos.
    objectEditor->setEditorProperties(QMetaType::Double, QStringLiteral("decimals"), 2);
    objectEditor->setEditorProperties(QMetaType::QPointF, QStringLiteral("decimals"), 2);
    objectEditor->setEditorProperties(QStringLiteral("x"), QStringLiteral("decimals"), 2);
    objectEditor->setEditorProperties(QStringLiteral("y"), QStringLiteral("decimals"), 2);
    objectEditor->setEditorProperties(QStringLiteral("pos"), QStringLiteral("decimals"), 2);
    objectEditor->setEditorProperties(QStringLiteral("borderColor"), QStringLiteral("type"),
                                      uint(QMetaType::QColor));
    objectEditor->setEditorProperties(QStringLiteral("backgroundColor"), QStringLiteral("type"),
                                      uint(QMetaType::QColor));
    objectEditor->setEditorProperties(QStringLiteral("lanesCount"), QStringLiteral("minimum"), 0);
    objectEditor->setEditorProperties(QStringLiteral("lanesCount"), QStringLiteral("maximum"),
                                      Kavrela::Edge::maxLanesCount);

    // Each row pairs a lookup key with its source text. QT_TRANSLATE_NOOP only marks the text for
    // the translation tools; the real translation happens in the loop after the table. Class keys
    // come as a name and a group name made by adding an s, even where English would differ, as in
    // Kavrela::Taz and Kavrela::Tazs, so a new class needs both rows.
    static const char *const names[][2] = {
        {"Kavrela::Node", QT_TRANSLATE_NOOP("NetEditPrivate", "Node")},
        {"Kavrela::Nodes", QT_TRANSLATE_NOOP("NetEditPrivate", "Nodes")},
        {"Kavrela::Edge", QT_TRANSLATE_NOOP("NetEditPrivate", "Edge")},
        {"Kavrela::Edges", QT_TRANSLATE_NOOP("NetEditPrivate", "Edges")},
        {"Kavrela::EdgeGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Edge group")},
        {"Kavrela::EdgeGroups", QT_TRANSLATE_NOOP("NetEditPrivate", "Edge groups")},
        {"Kavrela::Lane", QT_TRANSLATE_NOOP("NetEditPrivate", "Lane")},
        {"Kavrela::Lanes", QT_TRANSLATE_NOOP("NetEditPrivate", "Lanes")},
        {"Kavrela::Stopline", QT_TRANSLATE_NOOP("NetEditPrivate", "Stopline")},
        {"Kavrela::Stoplines", QT_TRANSLATE_NOOP("NetEditPrivate", "Stoplines")},
        {"Kavrela::Connection", QT_TRANSLATE_NOOP("NetEditPrivate", "Connection")},
        {"Kavrela::Connections", QT_TRANSLATE_NOOP("NetEditPrivate", "Connections")},
        {"Kavrela::CrossWalk", QT_TRANSLATE_NOOP("NetEditPrivate", "CrossWalk")},
        {"Kavrela::CrossWalks", QT_TRANSLATE_NOOP("NetEditPrivate", "Crosswalks")},
        {"Kavrela::WalkingArea", QT_TRANSLATE_NOOP("NetEditPrivate", "Walking area")},
        {"Kavrela::WalkingAreas", QT_TRANSLATE_NOOP("NetEditPrivate", "Walking areas")},
        {"Kavrela::SignalGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal group")},
        {"Kavrela::SignalGroups", QT_TRANSLATE_NOOP("NetEditPrivate", "Signal groups")},
        {"Kavrela::Phase", QT_TRANSLATE_NOOP("NetEditPrivate", "Phase")},
        {"Kavrela::Phases", QT_TRANSLATE_NOOP("NetEditPrivate", "Phases")},
        {"Kavrela::Route", QT_TRANSLATE_NOOP("NetEditPrivate", "Route")},
        {"Kavrela::Routes", QT_TRANSLATE_NOOP("NetEditPrivate", "Routes")},
        {"Kavrela::Detector", QT_TRANSLATE_NOOP("NetEditPrivate", "Detector")},
        {"Kavrela::Detectors", QT_TRANSLATE_NOOP("NetEditPrivate", "Detectors")},
        {"Kavrela::EmergencyDetector",
         QT_TRANSLATE_NOOP("NetEditPrivate", "Emergency call detector")},
        {"Kavrela::EmergencyDetectors",
         QT_TRANSLATE_NOOP("NetEditPrivate", "Emergency call detectors")},
        {"Kavrela::DetectorGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Group of detector")},
        {"Kavrela::DetectorGroups", QT_TRANSLATE_NOOP("NetEditPrivate", "Groups of detector")},
        {"Kavrela::CompositeDetector", QT_TRANSLATE_NOOP("NetEditPrivate", "Composite detector")},
        {"Kavrela::CompositeDetectors",
         QT_TRANSLATE_NOOP("NetEditPrivate", "Composite detectors")},
        {"Kavrela::Granule", QT_TRANSLATE_NOOP("NetEditPrivate", "Granule")},
        {"Kavrela::Granules", QT_TRANSLATE_NOOP("NetEditPrivate", "Granules")},
        {"Kavrela::CustomObject", QT_TRANSLATE_NOOP("NetEditPrivate", "Custom object")},
        {"Kavrela::CustomObjects", QT_TRANSLATE_NOOP("NetEditPrivate", "Custom objects")},
        {"Kavrela::PolygonObject", QT_TRANSLATE_NOOP("NetEditPrivate", "Polygon")},
        {"Kavrela::PolygonObjects", QT_TRANSLATE_NOOP("NetEditPrivate", "Polygons")},
        {"Kavrela::PtStop", QT_TRANSLATE_NOOP("NetEditPrivate", "Stop of PT")},
        {"Kavrela::PtStops", QT_TRANSLATE_NOOP("NetEditPrivate", "Stops of PT")},
        {"Kavrela::Taz", QT_TRANSLATE_NOOP("NetEditPrivate", "Traffic assignment zone")},
        {"Kavrela::Tazs", QT_TRANSLATE_NOOP("NetEditPrivate", "Traffic assignment zones")},
        // vehicle classes
        {"Kavrela::Lane::VehicleClasses", QT_TRANSLATE_NOOP("NetEditPrivate", "vehicle classes")},
        {"Kavrela::Lane::VehicleClass", QT_TRANSLATE_NOOP("NetEditPrivate", "vehicle class")},
        {"Kavrela::VehicleClasses", QT_TRANSLATE_NOOP("NetEditPrivate", "vehicle classes")},
        // value types
        {"double", QT_TRANSLATE_NOOP("NetEditPrivate", "floating")},
        // layers and groups
        {"nodes", QT_TRANSLATE_NOOP("NetEditPrivate", "nodes")},
        {"edges", QT_TRANSLATE_NOOP("NetEditPrivate", "edges")},
        {"lanes", QT_TRANSLATE_NOOP("NetEditPrivate", "lanes")},
        {"stoplines", QT_TRANSLATE_NOOP("NetEditPrivate", "stoplines")},
        {"connections", QT_TRANSLATE_NOOP("NetEditPrivate", "connections")},
        {"crosswalks", QT_TRANSLATE_NOOP("NetEditPrivate", "crosswalks")},
        {"routes", QT_TRANSLATE_NOOP("NetEditPrivate", "routes")},
        {"detectors", QT_TRANSLATE_NOOP("NetEditPrivate", "detectors")},
        {"Marking", QT_TRANSLATE_NOOP("NetEditPrivate", "Marking")},
        {"Markers", QT_TRANSLATE_NOOP("NetEditPrivate", "Markers")},
        {"markers", QT_TRANSLATE_NOOP("NetEditPrivate", "markers")},
        {"tazs", QT_TRANSLATE_NOOP("NetEditPrivate", "traffic assignment zones")},
        // properties
        {"lanesCount", QT_TRANSLATE_NOOP("NetEditPrivate", "count of lanes")},
        {"edgeCount", QT_TRANSLATE_NOOP("NetEditPrivate", "count of edges")},
        {"vehiclesType", QT_TRANSLATE_NOOP("NetEditPrivate", "types of vehicle")},
        {"taz", QT_TRANSLATE_NOOP("NetEditPrivate", "traffic assignment zone")},
        {"maxSpeed", QT_TRANSLATE_NOOP("NetEditPrivate", "maximum speed")},
        {"allowSkeletonEndpointsOffset",
         QT_TRANSLATE_NOOP("NetEditPrivate", "allow skeleton endpoints offset")},
        {"street_name", QT_TRANSLATE_NOOP("NetEditPrivate", "street name")},
        {"name", QT_TRANSLATE_NOOP("NetEditPrivate", "name")},
        {"forward", QT_TRANSLATE_NOOP("NetEditPrivate", "forward")},
        {"forwardLanes", QT_TRANSLATE_NOOP("NetEditPrivate", "forwardLanes")},
        {"backwardLanes", QT_TRANSLATE_NOOP("NetEditPrivate", "backwardLanes")},
        {"width", QT_TRANSLATE_NOOP("NetEditPrivate", "width")},
        {"length", QT_TRANSLATE_NOOP("NetEditPrivate", "length")},
        {"offset", QT_TRANSLATE_NOOP("NetEditPrivate", "offset")},
        {"distance", QT_TRANSLATE_NOOP("NetEditPrivate", "distance")},
        {"type", QT_TRANSLATE_NOOP("NetEditPrivate", "type")},
        {"allowed", QT_TRANSLATE_NOOP("NetEditPrivate", "allowed")},
        {"disallowed", QT_TRANSLATE_NOOP("NetEditPrivate", "disallowed")},
        {"granule", QT_TRANSLATE_NOOP("NetEditPrivate", "granule")},
        {"items", QT_TRANSLATE_NOOP("NetEditPrivate", "items")},
        {"phase", QT_TRANSLATE_NOOP("NetEditPrivate", "phase")},
        {"radius", QT_TRANSLATE_NOOP("NetEditPrivate", "radius")},
        {"group", QT_TRANSLATE_NOOP("NetEditPrivate", "group")},
    };
    // The texts are translated once, at this moment, so a translator installed later does not
    // change the names already registered.
    for (const auto &n : names)
        objectEditor->addNameDecorator(QString::fromLatin1(n[0]), trp(n[1]));
    addCommonNameDecorators(objectEditor);
    objectEditor->addNameDecorator(QStringLiteral("Kavrela::Granule"), QStringLiteral("tlId"),
                                   trp(QT_TRANSLATE_NOOP("NetEditPrivate", "TL number")));
    objectEditor->hideProperty(QStringLiteral("objectName"));
    objectEditor->hideProperty(QStringLiteral("className"));
    static const char *const later[][2] = {
        {"Kavrela::OdMatrix", QT_TRANSLATE_NOOP("NetEditPrivate", "Origin/destination matrix")},
        {"Kavrela::OdMatrixs",
         QT_TRANSLATE_NOOP("NetEditPrivate", "Origin/destination matricies")},
        {"Kavrela::TrafficState", QT_TRANSLATE_NOOP("NetEditPrivate", "Traffic state")},
        {"Kavrela::TrafficStates", QT_TRANSLATE_NOOP("NetEditPrivate", "Traffic states")},
        {"slope", QT_TRANSLATE_NOOP("NetEditPrivate", "slope")},
        {"valid", QT_TRANSLATE_NOOP("NetEditPrivate", "valid")},
    };
    for (const auto &n : later)
        objectEditor->addNameDecorator(QString::fromLatin1(n[0]), trp(n[1]));
    // Dynamic properties are not part of a class's meta-object, so they cannot be discovered from
    // the class. The names have to be listed here for each class that may carry them.
    objectEditor->setKnownDynamicProperties(
        QStringLiteral("Kavrela::Route"),
        {QStringLiteral("number"), QStringLiteral("tramSchedule"), QStringLiteral("speed")});
    objectEditor->setKnownDynamicProperties(QStringLiteral("Kavrela::Lane"),
                                            {QStringLiteral("lane_group")});
    objectEditor->setKnownDynamicProperties(
        QStringLiteral("Kavrela::Connection"),
        {QStringLiteral("sumo_dir"), QStringLiteral("sumo_cont"), QStringLiteral("sumo_signal"),
         QStringLiteral("sumo_far_cp"), QStringLiteral("sumo_keepClear"),
         QStringLiteral("sumo_ie_offset")});
    objectEditor->setKnownDynamicProperties(
        QStringLiteral("Kavrela::PtStop"),
        {QStringLiteral("timeStop"), QStringLiteral("tramDeviation")});
    objectEditor->setKnownDynamicProperties(QStringLiteral("Kavrela::SignalGroup"),
                                            {QStringLiteral("sumo_green")});

    // Actions.
    createOdMatrixAction = new QAction(QIcon(QStringLiteral(":/kavrelga/images/create_od_matrix.png")),
                                       trp(QT_TRANSLATE_NOOP("NetEditPrivate",
                                                             "Create demand matrix ...")),
                                       q);
    // The object name is half of a slot name: connectSlotsByName joins it with the signal. This
    // action opens a command rather than a mode, so it is made without createAction and is not
    // checkable.
    createOdMatrixAction->setObjectName(QStringLiteral("createOdMatrix"));
    wireframeAction = createAction(QStringLiteral(":/kavrelga/images/wireframe.png"),
                                   QStringLiteral("wireframe"),
                                   trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Wireframe")), "Ctrl+W");
    // Takes the untranslated source text and runs it through trp, so callers have to pass it
    // wrapped in QT_TRANSLATE_NOOP with the same context.
    auto mk = [this](const char *icon, const char *name, const char *text, const char *sc) {
        return createAction(QString::fromLatin1(icon), QString::fromLatin1(name), trp(text), sc);
    };
    addNodeAction = mk(":/kavrelga/images/add_node.png", "addNode",
                       QT_TRANSLATE_NOOP("NetEditPrivate", "Add nodes mode"), "Alt+N");
    addEdgeAction = mk(":/kavrelga/images/add_edge.png", "addEdge",
                       QT_TRANSLATE_NOOP("NetEditPrivate", "Add edges mode"), "Alt+E");
    addEdgeGroupAction = mk(":/kavrelga/images/add_edge_group.png", "addEdgeGroup",
                            QT_TRANSLATE_NOOP("NetEditPrivate", "Add edge groups mode"), "Alt+G");
    addJunctionAction = mk(":/kavrelga/images/add_junction.png", "addJunction",
                           QT_TRANSLATE_NOOP("NetEditPrivate", "Add junctions mode"), "Alt+J");
    addLanesConnectionAction =
        mk(":/kavrelga/images/add_conn.png", "addLanesConnection",
           QT_TRANSLATE_NOOP("NetEditPrivate", "Lanes connection mode"), "Alt+C");
    addDetectorAction = mk(":/kavrelga/images/add_dt.png", "addDetector",
                           QT_TRANSLATE_NOOP("NetEditPrivate", "Add detectors mode"), "Alt+D");
    addEmergencyDetectorAction =
        mk(":/kavrelga/images/add_edt.png", "addEmergencyDetector",
           QT_TRANSLATE_NOOP("NetEditPrivate", "Add emergency detectors mode"), "Alt+M");
    addCompositeDetectorAction =
        mk(":/kavrelga/cursors/join_dt_groups_cursor.png", "addCompositeDetector",
           QT_TRANSLATE_NOOP("NetEditPrivate", "Add composite detectors mode"), "Alt+O");
    // The object name must stay in step with the slot on_actionJoin_nodes_mode_triggered. The null
    // shortcut makes createAction skip both the key and the tooltip with the key in it.
    joinNodesAction = mk(":/kavrelga/images/nodes_join.png", "actionJoin_nodes_mode",
                         QT_TRANSLATE_NOOP("NetEditPrivate", "Join nodes mode"), nullptr);
    addCrosswalkAction = mk(":/kavrelga/images/add_crosswalk.png", "addCrosswalk",
                            QT_TRANSLATE_NOOP("NetEditPrivate", "Add crosswalk mode"), "Alt+W");
    addWalkingAreaAction = mk(":/kavrelga/images/add_wa.png", "addWalkingArea",
                              QT_TRANSLATE_NOOP("NetEditPrivate", "Add walking area mode"), "Alt+K");
    addRouteAction = mk(":/kavrelga/cursors/add_route.png", "addRoute",
                        QT_TRANSLATE_NOOP("NetEditPrivate", "Add route mode"), "Alt+R");
    addPolygonAction = mk(":/kavrelga/images/add_polygon.png", "addPolygon",
                          QT_TRANSLATE_NOOP("NetEditPrivate", "Add polygon mode"), "Alt+P");
    addPtStopAction = mk(":/kavrelga/images/add_pt_stop.png", "addPtStop",
                         QT_TRANSLATE_NOOP("NetEditPrivate", "Add PT stop mode"), "Alt+S");
    addTazAction = mk(":/kavrelga/images/add_taz.png", "addTaz",
                      QT_TRANSLATE_NOOP("NetEditPrivate", "Add traffic assignment zone mode"),
                      "Alt+T");
    createTrafficStateAction =
        new QAction(QIcon(QStringLiteral(":/kavrelga/images/create_traffic_state.png")),
                    trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Create traffic state ...")), q);
    createTrafficStateAction->setObjectName(QStringLiteral("createTrafficState"));

    copyAction = new QAction(QIcon(QStringLiteral(":/kavrelga/images/edit-copy.png")),
                             trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Copy")), q);
    copyAction->setShortcut(QKeySequence::Copy);
    // The copy and paste actions have no object name, so connectSlotsByName cannot wire them and
    // they are connected by hand.
    QObject::connect(copyAction, SIGNAL(triggered()), q, SLOT(copySelection()));
    copyAction->setEnabled(false);
    pasteAction = new QAction(QIcon(QStringLiteral(":/kavrelga/images/edit-paste.png")),
                              trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Paste")), q);
    QObject::connect(pasteAction, SIGNAL(triggered()), q, SLOT(paste()));
    pasteAction->setEnabled(false);
    pasteAction->setShortcut(QKeySequence::Paste);
    pasteInplaceAction = new QAction(trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Paste inplace")), q);
    // Both paste actions reach the same slot through triggered() without an argument, so nothing
    // in the call itself says which of the two was used.
    QObject::connect(pasteInplaceAction, SIGNAL(triggered()), q, SLOT(paste()));
    pasteInplaceAction->setEnabled(false);
    if (QClipboard *cb = QGuiApplication::clipboard())
        QObject::connect(cb, SIGNAL(dataChanged()), q, SLOT(clipboardDataChanged()));
    // The clipboard signal reports only later changes, so the slot is run once by hand for what
    // the clipboard holds at start. The paste actions have to exist by now.
    q->clipboardDataChanged();

    fullConnectionsAction =
        new QAction(QIcon(QStringLiteral(":/kavrelga/images/full_connections_view.png")),
                    trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Full connections view")), q);
    fullConnectionsAction->setObjectName(QStringLiteral("actionFull_connections_view"));
    fullConnectionsAction->setCheckable(true);
    // The list is also the deletion list: the destructor deletes what is in viewActions, and the
    // layer actions created below are added to it too.
    viewActions << wireframeAction << fullConnectionsAction;

    // Layer actions.
    if (net) {
        for (Layer *layer : net->layers()) {
            // The selection layer gets no show/hide action. It serves as the temporary home of
            // items whose own layer is hidden, see objectTreeSelectionChanged.
            if (!layer || layer->objectName() == Networkg::layerSelection)
                continue;
            auto *a = new QAction(layer);
            a->setObjectName(QStringLiteral("action") + layer->objectName());
            a->setCheckable(true);
            a->setChecked(true);
            a->setText(q->dn(layer->objectName()));
            a->setToolTip(trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Show/Hide %1"))
                              .arg(q->dn(layer->objectName().toLower())));
            // The picture is found by naming convention: a layer named Nodes would look for
            // show_nodes.png.
            const QString iconPath =
                QStringLiteral(":/kavrelga/images/show_%1.png").arg(layer->objectName().toLower());
            // A layer without a picture of its own keeps a plain text action instead of an icon
            // that points to a missing resource.
            if (QFile::exists(iconPath)) {
                QIcon icon;
                icon.addFile(iconPath, QSize(), QIcon::Normal, QIcon::On);
                a->setIcon(icon);
            }
            viewActions << a;
            QObject::connect(a, SIGNAL(triggered(bool)), q, SLOT(trigger_layer(bool)));
        }
    }

    // Actions bound to the view.
    static const char *const bound[][4] = {
        {"actionSelectLanesEdge", QT_TRANSLATE_NOOP("NetEditPrivate", "Select edge"), "E",
         SLOT(selectLanesEdge())},
        {"actionSelectLanesEdgeGroup", QT_TRANSLATE_NOOP("NetEditPrivate", "Select edge group"),
         "G", SLOT(selectLanesEdgeGroup())},
        {"actionSetConnectionEdit", QT_TRANSLATE_NOOP("NetEditPrivate", "Edit connection"), "C",
         SLOT(editConnections())},
        {"actionSetCrosswalkEdit", QT_TRANSLATE_NOOP("NetEditPrivate", "Edit crosswalk"), "W",
         SLOT(editCrosswalks())},
        {"actionSetWAEdit", QT_TRANSLATE_NOOP("NetEditPrivate", "Edit walking area"), "A",
         SLOT(editWalkingArea())},
        {"actionSetTazEdit", QT_TRANSLATE_NOOP("NetEditPrivate", "Edit TAZ"), "T",
         SLOT(editTaz())},
    };
    // Each row holds object name, text, shortcut and slot. SLOT() yields a plain string, which is
    // why it fits into a table of char pointers; the price is that a misspelt slot shows up only
    // as a warning at run time.
    for (const auto &b : bound) {
        auto *a = new QAction(trp(b[1]), q);
        // A shortcut works only while its action belongs to a widget. Adding the action to the
        // view ties these single-letter keys to the window the view is in.
        if (view)
            view->addAction(a);
        a->setObjectName(QString::fromLatin1(b[0]));
        a->setShortcut(QKeySequence(QString::fromLatin1(b[2])));
        QObject::connect(a, SIGNAL(triggered()), q, b[3]);
        viewBoundActions << a;
    }

    createObjectsTree();

    fullConnectionsAction->setToolTip(
        trp(QT_TRANSLATE_NOOP("NetEditPrivate", "Toggle full/simple connections view")));
    // Connects slots named on_, object name, underscore, signal to the matching children of q; the
    // action addNode, for example, reaches on_addNode_triggered. It sees just the children that
    // exist now, so the named actions have to be created before this call.
    QMetaObject::connectSlotsByName(q);

    inputActions << createOdMatrixAction << addNodeAction << addEdgeGroupAction << addEdgeAction
                 << addJunctionAction << addCrosswalkAction << addWalkingAreaAction
                 << addRouteAction << addPolygonAction << addPtStopAction << addTazAction
                 << addLanesConnectionAction << addDetectorAction << addEmergencyDetectorAction
                 << addCompositeDetectorAction << joinNodesAction << createTrafficStateAction;
    // Gives savedDragMode a real value from the start, so that a setMode(0) before the first tool
    // restores the view's own drag mode.
    if (view)
        savedDragMode = view->dragMode();
}

// Takes the parts down from the most dependent to the most basic: unfinished commands and previews
// first, then the actions, then the tree and the property editor, and the undo stack at the very
// end.
NetEditPrivate::~NetEditPrivate()
{
    // Commands still being gathered are not on the undo stack yet, so deleting the stack would not
    // free them.
    deletePendingCommands();
    delete connectionLine;
    connectionLine = nullptr;
    delete pastePreview;
    pastePreview = nullptr;
    delete pasteNetwork;
    pasteNetwork = nullptr;
    // Many of these actions are also children of q. Deleting a QObject takes it out of its
    // parent's child list, so q does not delete them a second time.
    qDeleteAll(viewBoundActions);
    viewBoundActions.clear();
    delete copyAction;
    delete pasteAction;
    delete pasteInplaceAction;
    qDeleteAll(viewActions);
    viewActions.clear();
    qDeleteAll(inputActions);
    inputActions.clear();
    qDeleteAll(dbActions);
    dbActions.clear();
    // Deleting the tree can change its selection. The raised guard makes
    // objectTreeSelectionChanged return at once instead of working on parts that are already gone.
    treeSyncGuard = true;
    delete objectsTree;
    delete objectEditor;
    delete undoStack;
}

// ---------------------------------------------------------------------------
// Modes

void NetEditPrivate::setMode(int m)
{
    // The number is stored before the view is tested, so an editor without a view still knows its
    // mode.
    mode = m;
    if (!view)
        return;
    // Tools need the mouse for themselves, so the view's rubber band or hand drag is switched off
    // while one runs. Two calls with non-zero modes in a row would save NoDrag as the mode to
    // restore; enterMode avoids that by running finishMode in between.
    if (m != 0) {
        savedDragMode = view->dragMode();
        view->setDragMode(QGraphicsView::NoDrag);
    } else {
        view->setDragMode(savedDragMode);
    }
}

// Clears the check mark without emitting toggled, because the mode behind the action is already
// being closed by the caller. The former blocking state is put back rather than simply unblocking,
// so a block set by someone else survives. A null action is ignored.
static void uncheck(QAction *a)
{
    if (!a)
        return;
    const bool blocked = a->blockSignals(true);
    a->setChecked(false);
    a->blockSignals(blocked);
}

// Switches tools. The running mode is closed in every case, also when checked is false: clicking
// the active tool again unchecks it, and then nothing new is started. Clicking the node tool while
// edges are being drawn closes mode 3 first and then sets mode 1.
void NetEditPrivate::enterMode(int m, QAction *action, bool checked)
{
    Q_UNUSED(action)
    finishMode();
    if (!checked)
        return;
    setMode(m);
    const ModeInfo info = modeInfo(m);
    // Override cursors are kept on a stack by QApplication. This push is undone by the loop at the
    // end of finishMode.
    if (info.cursor)
        QApplication::setOverrideCursor(
            QCursor(QPixmap(QString::fromLatin1(info.cursor)), info.hotX, info.hotY));
    // The polygon exists in the network from the moment the tool starts, so that its item can take
    // the drawing directly. It is not recorded for undo yet; finishMode decides whether it is kept
    // or deleted.
    if (m == 15 && net) {
        auto *poly = new Kavrela::PolygonObject(nullptr);
        net->addItem(poly, 0);
        newPolygon = poly;
        newPolygonItem = net->object2item(poly);
        if (newPolygonItem) {
            // The unfinished polygon must not be picked up by a selection. finishMode sets the
            // flag again if the polygon is kept.
            newPolygonItem->setFlag(QGraphicsItem::ItemIsSelectable, false);
            newPolygonItem->setEdit(true);
        }
    }
    // Has to follow setMode, because startChainFromSelection reads the mode to choose between an
    // edge and an edge group.
    if (m == 3 || m == 4)
        startChainFromSelection();
}

// Closes the current mode: it unchecks the tool, records or deletes what the tool had under
// construction and resets the shared mode state. It may be called at any time; in mode 0 it does
// no more than end a geometry edit.
void NetEditPrivate::finishMode()
{
    // Comes before the mode test because a geometry edit is started from a selection and runs
    // without any tool mode.
    endGeometryEdit();
    if (mode == 0)
        return;
    switch (mode) {
    case 1: uncheck(addNodeAction); break;
    case 2: uncheck(addJunctionAction); break;
    case 3: uncheck(addEdgeAction); break;
    case 4: uncheck(addEdgeGroupAction); break;
    case 5: uncheck(addLanesConnectionAction); break;
    case 7: uncheck(addEmergencyDetectorAction); break;
    case 8: uncheck(addCompositeDetectorAction); break;
    case 9: uncheck(addCrosswalkAction); break;
    case 10: uncheck(addWalkingAreaAction); break;
    case 11: uncheck(joinNodesAction); break;
    case 15: uncheck(addPolygonAction); break;
    case 16: uncheck(addPtStopAction); break;
    case 6:
        // The group of the detector in hand is recorded as an addition unless it is the one held
        // in recordedAnchorGroup. Without that test this group would get an add command here as
        // well.
        if (currentDetector && currentDetector->group()
            && currentDetector->group() != recordedAnchorGroup.data())
            pushAddItem(currentDetector->group());
        recordedAnchorGroup = nullptr;
        uncheck(addDetectorAction);
        break;
    case 12:
        if (Kavrela::Route *route = currentRoute.data()) {
            GenericGraphicsItem *item = net ? net->object2item(route) : nullptr;
            // The route's item leaves its edit state before the route is either deleted or
            // recorded.
            if (item && item->type() == RouteType)
                item->setEdit(false);
            // A route without control edges describes no path, so it is deleted and leaves no undo
            // step. currentRoute is cleared first, because forgetObject calls finishMode again
            // when the current route of mode 12 disappears.
            if (route->controlEdgeCount() == 0) {
                currentRoute = nullptr;
                delete route;
            } else {
                pushAddItem(route);
            }
        }
        uncheck(addRouteAction);
        break;
    case 17:
        if (currentTaz)
            pushAddItem(currentTaz);
        uncheck(addTazAction);
        break;
    case 18:
        // Leaving paste mode throws away the network waiting to be pasted together with its
        // preview. This branch records nothing for undo.
        delete pasteNetwork;
        pasteNetwork = nullptr;
        delete pastePreview;
        pastePreview = nullptr;
        break;
    default: break;
    }

    // The switch above needed the old mode, so it is reset only now. From here on a nested
    // finishMode, set off by one of the deletions below, gets no further than its mode test.
    setMode(0);
    chainStartNode = nullptr;
    firstLane = nullptr;
    currentDetector = nullptr;
    startDetectorGroup = nullptr;
    currentRoute = nullptr;
    currentTaz = nullptr;
    hoverItem = nullptr;
    if (hoverMarker)
        hoverMarker->hide();
    delete connectionLine;
    connectionLine = nullptr;
    if (newPolygonItem || newPolygon) {
        // The polygon object is kept beside its item: without an item an
        // empty polygon must still go.
        Kavrela::NetObject *poly = newPolygon.data();
        // Both members are copied to locals and cleared before anything is changed, so code that
        // runs during the deletion or the recording finds no polygon under construction.
        GenericGraphicsItem *item = newPolygonItem;
        newPolygonItem = nullptr;
        newPolygon = nullptr;
        if (item)
            item->setEdit(false);
        // The item's shape decides: a polygon with an outline becomes selectable and is recorded,
        // one without is deleted. The deletion also covers a polygon that got no item at all.
        if (item && !item->shape().isEmpty()) {
            item->setFlag(QGraphicsItem::ItemIsSelectable, true);
            pushAddItem(poly);
        } else {
            delete poly;
        }
    }
    // A walking area without items is deleted, any other is recorded as added. This stands outside
    // the switch, so it depends on the pointer and not on the mode number.
    if (Kavrela::WalkingArea *wa = currentWalkingArea.data()) {
        currentWalkingArea = nullptr;
        if (wa->items().isEmpty())
            delete wa;
        else
            pushAddItem(wa);
    }
    // Empties the whole stack of override cursors, so no tool cursor is left over however many
    // were pushed.
    while (QApplication::overrideCursor())
        QApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------
// Geometry and relation edits

// A network without a projection is drawn in model metres; converting a
// scene point would set its projection up around that point.
QPointF NetEditPrivate::geoPos(const QPointF &modelPoint) const
{
    // Leads from model to scene coordinates: a projected network is drawn in the coordinates
    // xyToGeo returns, any other in model coordinates. netPos is the inverse. Without a network
    // isProjected is asked about a null pointer, and the point is expected to come back unchanged.
    Kavrela::GeoUtil *geo = net ? net->geoUtil() : nullptr;
    return isProjected(geo) ? geo->xyToGeo(modelPoint) : modelPoint;
}

QPointF NetEditPrivate::netPos(const QPointF &scenePoint) const
{
    Kavrela::GeoUtil *geo = net ? net->geoUtil() : nullptr;
    return isProjected(geo) ? geo->geoToXY(scenePoint) : scenePoint;
}

// Lets a chain begin from nodes already selected. The first node found becomes the start; the next
// one that is not a dead end gets an edge or an edge group at once, and the rest are ignored. With
// A and B selected, an edge from A to B is made and B becomes the next start. Qt gives
// selectedItems in no particular order, so the direction is not fixed by the order of clicking.
void NetEditPrivate::startChainFromSelection()
{
    if (!scene || !net)
        return;
    for (QGraphicsItem *gi : scene->selectedItems()) {
        auto *node = qobject_cast<Kavrela::Node *>(net->item2object(gi));
        if (!node)
            continue;
        if (!chainStartNode) {
            // Node positions are model coordinates while the rubber line lives in the scene, hence
            // the conversion.
            updateConnectionLine(geoPos(node->pos()));
            chainStartNode = node;
        } else if (node->type() != Kavrela::Node::DeadEnd) {
            if (mode == 3)
                addEdge(node);
            else
                addEdgeGroup(node);
            return;
        }
    }
}

// Joins the node remembered as chain start with the given one. Unlike addEdge it does not carry
// the chain on: the start is cleared, so the next join needs two nodes again.
void NetEditPrivate::joinNodes(Kavrela::Node *node)
{
    if (!chainStartNode)
        return;
    joinChainStartTo(node, false);
    removeConnectionLine();
    chainStartNode = nullptr;
}

// Gives a new edge its lanes. With a template edge, each template lane is repeated with its width,
// speed and allowed classes, and the lanes offset is taken over; a template with no lanes leaves
// the edge without any. Without a template the edge gets two lanes with their default values. The
// edge must already be in the network, as both callers see to.
void NetEditPrivate::giveLanes(Kavrela::Edge *edge)
{
    if (Kavrela::Edge *tpl = templateEdge.data()) {
        edge->setLanesOffset(tpl->lanesOffset());
        for (int i = 0; i < tpl->lanes().size(); ++i) {
            Kavrela::Lane *src = tpl->lane(i);
            auto *lane = new Kavrela::Lane(edge);
            lane->setWidth(src->width());
            edge->insertLane(i, lane);
            net->addItem(lane, 0);
            lane->setMaxSpeed(src->maxSpeed());
            lane->setAllowed(src->allowed());
            // Only distances that were set by hand are copied. An automatic one is left alone, so
            // the new lane works out its own instead of freezing the template's number.
            if (src->stopline() && lane->stopline() && !src->stopline()->autoDistance())
                lane->stopline()->setDistance(src->stopline()->distance());
            if (src->startline() && lane->startline() && !src->startline()->autoDistance())
                lane->startline()->setDistance(src->startline()->distance());
        }
    } else {
        for (int i = 0; i < 2; ++i) {
            auto *lane = new Kavrela::Lane(edge);
            edge->insertLane(i, lane);
            net->addItem(lane, 0);
        }
    }
}

// Makes an edge from chainStartNode to node, gives it lanes, sorts it into an edge group where one
// fits and records it all as one undo step. It needs a chain start, a node and a network,
// otherwise nothing happens. The given node becomes the next start, so A, B, C yields the edges A
// to B and B to C.
void NetEditPrivate::addEdge(Kavrela::Node *node)
{
    Kavrela::Node *start = chainStartNode.data();
    if (!node || !start || !net)
        return;
    auto *edge = new Kavrela::Edge(nullptr);
    edge->setStart(start);
    edge->setEnd(node);
    net->addItem(edge, 0);
    giveLanes(edge);

    Kavrela::EdgeGroup *newGroup = nullptr;
    // The cases are tried in order: a group attached to the start, a group attached to the end,
    // then any group both nodes share. An attached group settles the matter even if the other node
    // does not touch it; then the edge stays without a group and the later cases are not tried.
    if (Kavrela::EdgeGroup *g = start->attachedEdgeGroup()) {
        if (node->edgeGroups().contains(g))
            g->addEdge(edge);
    } else if (Kavrela::EdgeGroup *g = node->attachedEdgeGroup()) {
        if (start->edgeGroups().contains(g))
            g->addEdge(edge);
    } else {
        bool added = false;
        const QList<Kavrela::EdgeGroup *> nodeGroups = node->edgeGroups();
        // The flag is needed because break leaves just the inner loop. Without it the edge could
        // be added to a second shared group.
        for (Kavrela::EdgeGroup *a : start->edgeGroups()) {
            for (Kavrela::EdgeGroup *b : nodeGroups) {
                if (a == b) {
                    a->addEdge(edge);
                    added = true;
                    break;
                }
            }
            if (added)
                break;
        }
        if (!added) {
            for (Kavrela::Edge *other : start->edges()) {
                // Looks for an edge running the opposite way. If A to B exists and B to A is being
                // drawn, start is B and node is A, so the old edge starts at node and ends at
                // start.
                if (other == edge || other->start() != node || other->end() != start)
                    continue;
                newGroup = new Kavrela::EdgeGroup(nullptr);
                // The new group takes its direction from the older edge, so in the example above
                // it runs from A to B and holds both edges.
                newGroup->setStart(other->start());
                newGroup->setEnd(other->end());
                newGroup->addEdge(other);
                newGroup->addEdge(edge);
                net->addItem(newGroup, 0);
                break;
            }
        }
    }
    for (Kavrela::Node *n : {start, node}) {
        // The nodes at both ends have a new edge to reckon with, so their own geometry is marked
        // as changed. Dead ends are left out.
        if (n->type() != Kavrela::Node::DeadEnd)
            n->setChanged(n, Kavrela::Node::dfOwnGeometry);
    }
    chainStartNode = node;
    updateConnectionLine(geoPos(node->pos()));
    // A group created here goes into the same command as the edge, so a single undo covers both. A
    // group that existed before and merely received the edge is not listed.
    if (undoStack) {
        QList<Kavrela::NetObject *> objs{edge};
        if (newGroup)
            objs << newGroup;
        undoStack->push(new AddItemCommand(q, objs));
    }
}

// Makes a two-way connection in one step: a group from chainStartNode to node and one edge in each
// direction, each with lanes from giveLanes. In contrast to addEdge it does not look for existing
// groups or opposite edges. The node then becomes the start of the next link.
void NetEditPrivate::addEdgeGroup(Kavrela::Node *node)
{
    Kavrela::Node *start = chainStartNode.data();
    if (!node || !start || !net)
        return;
    auto *group = new Kavrela::EdgeGroup(nullptr);
    group->setStart(start);
    group->setEnd(node);
    net->addItem(group, 0);
    Kavrela::Edge *edges[2];
    for (int i = 0; i < 2; ++i) {
        auto *edge = new Kavrela::Edge(nullptr);
        // The first pass runs from start to node, the second from node back to start.
        edge->setStart(i == 0 ? start : node);
        edge->setEnd(i == 0 ? node : start);
        net->addItem(edge, 0);
        giveLanes(edge);
        edge->setChanged(edge, Kavrela::Edge::dfAll);
        group->addEdge(edge);
        edges[i] = edge;
    }
    // The flags are set after both edges have joined, so the group and the nodes are marked with
    // their final set of edges.
    group->setChanged(group, Kavrela::EdgeGroup::dfAll);
    start->setChanged(start, Kavrela::Node::dfAll);
    node->setChanged(node, Kavrela::Node::dfAll);
    chainStartNode = node;
    updateConnectionLine(geoPos(node->pos()));
    // Group and edges are recorded together, since undoing one of them alone would leave half a
    // connection.
    if (undoStack)
        undoStack->push(new AddItemCommand(
            q, QList<Kavrela::NetObject *>{group, edges[0], edges[1]}));
}

// Expects scene coordinates. The first call creates the line and adds it to the scene, later calls
// only move its start. The line belongs to this class: removeConnectionLine, finishMode and the
// destructor delete it.
void NetEditPrivate::updateConnectionLine(const QPointF &scenePoint)
{
    if (connectionLine) {
        connectionLine->setStart(scenePoint);
        return;
    }
    connectionLine = new ConnectionLine(scenePoint, net ? net->geoUtil() : nullptr, nullptr);
    if (scene)
        scene->addItem(connectionLine);
}

void NetEditPrivate::removeConnectionLine()
{
    delete connectionLine;
    connectionLine = nullptr;
}

// This method and the three after it do the same for one kind of item each: they hand
// endRelationEdit the list of items under edit and the setter of that item class. A new kind of
// relation edit needs its own list, an end method like these, a call in clear() and a line in
// forgetObject.
void NetEditPrivate::endConnectionsLanesEdit()
{
    endRelationEdit(connectionsEdit, &Connectiong::setLanesEdit);
}

void NetEditPrivate::endCrosswalksLanesEdit()
{
    endRelationEdit(crosswalksEdit, &CrossWalkg::setLanesEdit);
}

void NetEditPrivate::endWalkingAreasEdit()
{
    endRelationEdit(walkingAreasEdit, &WalkingAreag::setConnectionsEdit);
}

void NetEditPrivate::endTazsEdit()
{
    endRelationEdit(tazsEdit, &Tazg::setConnectionsEdit);
}

// Builds the search square around a scene point. For a projected network size is measured in model
// units, so the square is centred in model coordinates and its corners are converted back. With
// size 10 around the model point (100, 50) it spans (95, 45) to (105, 55).
static QRectF pickSquare(const QPointF &scenePoint, double size, Kavrela::GeoUtil *geo)
{
    QRectF sq(-size / 2, -size / 2, size, size);
    if (isProjected(geo)) {
        sq.moveCenter(geo->geoToXY(scenePoint));
        // The conversion can reverse the order of the corners, for instance when one y axis points
        // up and the other down. normalized() makes width and height positive again, without which
        // the scene search would find nothing useful.
        return QRectF(geo->xyToGeo(sq.topLeft()), geo->xyToGeo(sq.bottomRight())).normalized();
    }
    sq.moveCenter(scenePoint);
    return sq;
}

// Returns the lowest item of the given type near the point, or null. The scene lists items from
// top to bottom and the loop walks the list backwards. Bounding rectangles are tested, not shapes,
// so a long diagonal item can match although it does not pass through the square.
QGraphicsItem *NetEditPrivate::itemNear(const QPointF &scenePoint, int type, double size) const
{
    if (!scene)
        return nullptr;
    const QRectF sq = pickSquare(scenePoint, size, net ? net->geoUtil() : nullptr);
    // The view's transform is needed for items that ignore transformations, because their extent
    // in the scene depends on the current zoom.
    const QList<QGraphicsItem *> list =
        scene->items(sq, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder,
                     view ? view->transform() : QTransform());
    for (int i = list.size() - 1; i >= 0; --i) {
        if (list.at(i)->type() == type)
            return list.at(i);
    }
    return nullptr;
}

// Same search as itemNear, but it collects the matches of several types, ordered from the lowest
// item to the topmost.
QList<QGraphicsItem *> NetEditPrivate::itemsNear(const QPointF &scenePoint,
                                                 const QList<int> &types, double size) const
{
    QList<QGraphicsItem *> result;
    if (!scene)
        return result;
    const QRectF sq = pickSquare(scenePoint, size, net ? net->geoUtil() : nullptr);
    const QList<QGraphicsItem *> list =
        scene->items(sq, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder,
                     view ? view->transform() : QTransform());
    for (int i = list.size() - 1; i >= 0; --i) {
        if (types.contains(list.at(i)->type()))
            result << list.at(i);
    }
    return result;
}

// Keeps at most one item coloured by resetting the previous one first. Null is ignored and leaves
// the present highlight as it is; hideMarkers is the way to remove it.
void NetEditPrivate::setHighlightedItem(GenericGraphicsItem *item)
{
    if (!item)
        return;
    if (highlightedItem)
        highlightedItem->resetColor();
    highlightedItem = item;
    item->setColor(Qt::darkGreen);
}

void NetEditPrivate::hideMarkers()
{
    if (hoverMarker)
        hoverMarker->hide();
    if (highlightedItem) {
        highlightedItem->resetColor();
        highlightedItem = nullptr;
    }
}

// ---------------------------------------------------------------------------
// Object tree

QHash<Kavrela::NetObject *, QTreeWidgetItem *> NetEditPrivate::treeChildObjects(
    QTreeWidgetItem *item)
{
    // Collects the objects directly below an entry. Rows that carry kTreeClassRole are class
    // groups and are searched recursively, while object rows are taken but not entered, so an edge
    // yields its lanes but not what hangs below them. An object found twice keeps the row found
    // last.
    QHash<Kavrela::NetObject *, QTreeWidgetItem *> result;
    if (!item)
        return result;
    for (int i = 0; i < item->childCount(); ++i) {
        QTreeWidgetItem *c = item->child(i);
        if (!c->data(0, kTreeClassRole).isValid()) {
            Kavrela::NetObject *o = treeItemObjects.value(c);
            if (o)
                result.insert(o, c);
        } else {
            const auto sub = treeChildObjects(c);
            for (auto it = sub.begin(); it != sub.end(); ++it)
                result.insert(it.key(), it.value());
        }
    }
    return result;
}

// The label is the id alone, or the name with the id behind it, such as "Main (id=12)". Routes and
// composite detectors that are not valid get a question mark in front, so an unnamed invalid route
// with id 7 reads "? 7". Null gives an empty string.
QString NetEditPrivate::getObjectNameForTree(Kavrela::NetObject *obj) const
{
    if (!obj)
        return QString();
    QString name = obj->objectName().isEmpty()
                       ? QString::number(obj->id())
                       : QStringLiteral("%1 (id=%2)").arg(obj->objectName()).arg(obj->id());
    if (auto *r = qobject_cast<Kavrela::Route *>(obj)) {
        if (!r->isValid())
            name.prepend(QStringLiteral("? "));
    } else if (auto *c = qobject_cast<Kavrela::CompositeDetector *>(obj)) {
        if (!c->isValid())
            name.prepend(QStringLiteral("? "));
    }
    return name;
}

// Undoes the moves made by objectTreeSelectionChanged: each item returns to the parent stored with
// it, where null makes it a top-level item again. The area is repainted because the item may
// vanish there with its hidden layer. The map is emptied, so a second call does nothing.
void NetEditPrivate::restoreReparentedItems()
{
    for (auto it = reparentedItems.begin(); it != reparentedItems.end(); ++it) {
        it.key()->setParentItem(it.value());
        if (scene)
            scene->update(it.key()->sceneBoundingRect());
    }
    reparentedItems.clear();
}

// Removes the traces of an object that is leaving the network. References are cleared first and
// finishMode runs last, so that finishMode can neither record nor delete the object again. If the
// current route is removed in mode 12, for example, finishMode finds no route and merely unchecks
// the tool.
void NetEditPrivate::forgetObject(Kavrela::NetObject *obj)
{
    GenericGraphicsItem *item = net ? net->object2item(obj) : nullptr;
    // An item belongs to the object either because the network still maps the object to it or
    // because the item itself names the object. The second test works even when the mapping is
    // already gone. A null item never matches.
    auto ownedBy = [obj, item](GenericGraphicsItem *gi) {
        return gi && (gi == item || gi->networkObject() == obj);
    };
    // Collects whether the removed object was the one the running tool works on; only the route,
    // walking area, zone and polygon tools end for that reason.
    bool endMode = false;
    if (chainStartNode == obj)
        chainStartNode = nullptr;
    if (firstLane == obj)
        firstLane = nullptr;
    if (currentDetector == obj)
        currentDetector = nullptr;
    if (startDetectorGroup == obj)
        startDetectorGroup = nullptr;
    if (currentRoute == obj) {
        currentRoute = nullptr;
        endMode = mode == 12;
    }
    if (currentWalkingArea == obj) {
        currentWalkingArea = nullptr;
        endMode = endMode || mode == 10;
    }
    if (currentTaz == obj) {
        currentTaz = nullptr;
        endMode = endMode || mode == 17;
    }
    if (newPolygon == obj || ownedBy(newPolygonItem)) {
        newPolygon = nullptr;
        newPolygonItem = nullptr;
        endMode = endMode || mode == 15;
    }
    if (templateEdge == obj)
        templateEdge = nullptr;
    if (templateEdgeGroup == obj)
        templateEdgeGroup = nullptr;
    if (templateCrosswalk == obj)
        templateCrosswalk = nullptr;
    if (ownedBy(hoverItem))
        hoverItem = nullptr;
    // The hover target may hang on the removed object in ways the editor
    // does not track; the next mouse move finds a new one.
    if (ownedBy(highlightedItem))
        highlightedItem = nullptr;
    // The highlight has been dropped just before if it belonged to the removed object, so
    // hideMarkers does not reset the colour of an item that is going away.
    hideMarkers();
    geometryEditItems.removeAll(item);
    if (item) {
        // The casts serve only to compare addresses with the list entries. The item may be of any
        // kind here and is not used as the type named in the cast.
        connectionsEdit.removeAll(reinterpret_cast<Connectiong *>(item));
        crosswalksEdit.removeAll(reinterpret_cast<CrossWalkg *>(item));
        walkingAreasEdit.removeAll(reinterpret_cast<WalkingAreag *>(item));
        tazsEdit.removeAll(reinterpret_cast<Tazg *>(item));
        // An entry left here would make restoreReparentedItems set the parent of an item that no
        // longer belongs to the editor.
        if (reparentedItems.contains(item))
            reparentedItems.remove(item);
    }
    if (endMode)
        finishMode();
}

// ---------------------------------------------------------------------------
// NetEdit

NetEdit::NetEdit(Networkg *network, QGraphicsView *view)
    : QObject(view), d(new NetEditPrivate(this))
{
    // The scene is read from the view once, here, and is null without a view. The code below
    // therefore tests view, scene and network separately.
    d->view = view;
    d->scene = view ? view->scene() : nullptr;
    d->net = network;

    d->connectParts();
    if (network) {
        // The undo commands on the network report their failed steps here.
        registerStepReporter(network, this);
        connect(network, SIGNAL(objectRemoved(Kavrela::NetObject*)), this,
                SLOT(netObjectRemoved(Kavrela::NetObject*)));
        // The slot has a second parameter with a default, so this connection leaves the parent
        // null and objectAdded falls back to the object's own parent.
        connect(network, SIGNAL(objectAdded(Kavrela::NetObject*)), this,
                SLOT(objectAdded(Kavrela::NetObject*)));
    }

    if (d->scene) {
        // The ellipse is centred on its origin, so moving the marker to a point puts its middle
        // there. Since it ignores transformations, it stays 20 pixels wide at every zoom, and the
        // high z value lifts it above items with lower ones.
        d->hoverMarker = d->scene->addEllipse(QRectF(-10, -10, 20, 20), QPen(Qt::NoPen),
                                              QBrush(Qt::green));
        d->hoverMarker->setFlag(QGraphicsItem::ItemIgnoresTransformations, true);
        d->hoverMarker->setZValue(100);
        d->hoverMarker->hide();
    }
    if (view)
        view->installEventFilter(this);
    d->objectsTree->installEventFilter(this);
    // Sorting stays off because the tree is kept in the order in which objects were added.
    d->objectsTree->setSortingEnabled(false);
    if (d->scene)
        d->scene->installEventFilter(this);
}

NetEdit::~NetEdit()
{
    unregisterStepReporter(this);
    // Items and tree entries go first; no slot may run on a half-destroyed
    // editor.
    if (d->scene)
        disconnect(d->scene, nullptr, this, nullptr);
    if (d->objectsTree)
        disconnect(d->objectsTree, nullptr, this, nullptr);
    delete d;
}

QList<QAction *> NetEdit::editActions() const
{
    return {d->copyAction, d->pasteAction, d->pasteInplaceAction};
}


// Prepares for a bulk load by cutting the objectAdded connection, so the tree is not updated
// object by object, and by hiding the view. objectRemoved stays connected. Each call should be
// followed by afterLoad, which restores both.
void NetEdit::beforeLoad()
{
    if (d->net)
        disconnect(d->net, SIGNAL(objectAdded(Kavrela::NetObject*)), this,
                   SLOT(objectAdded(Kavrela::NetObject*)));
    if (d->net)
        d->net->fitIndexDepth();
    if (d->view)
        d->view->hide();
}

void NetEdit::afterLoad()
{
    // UniqueConnection keeps a second link from being made if afterLoad runs without a preceding
    // beforeLoad. Otherwise the slot would run twice for each added object.
    if (d->net)
        connect(d->net, SIGNAL(objectAdded(Kavrela::NetObject*)), this,
                SLOT(objectAdded(Kavrela::NetObject*)), Qt::UniqueConnection);
    if (d->view)
        d->view->show();
}

// Empties the editor and then the network. The order matters: edits, modes, selection, tree and
// property editor let go of their objects first, and the network deletes them last.
void NetEdit::clear()
{
    d->dropPendingEdits();
    d->finishMode();
    d->endConnectionsLanesEdit();
    d->endCrosswalksLanesEdit();
    d->endWalkingAreasEdit();
    d->endTazsEdit();
    if (d->scene) {
        // The guard is raised while the editor itself changes the scene's selection, as
        // objectTreeSelectionChanged does too.
        d->sceneSyncGuard = true;
        d->scene->clearSelection();
        d->sceneSyncGuard = false;
    }
    // Items moved to the selection layer go back to their own layers while both still exist.
    d->restoreReparentedItems();
    d->clearObjectsTree();
    d->objectEditor->clear();
    d->viewLostIds.clear();
    d->hideMarkers();
    d->highlightedItem = nullptr;
    if (d->net)
        d->net->clear();
    // The method is called by name because QGraphicsView has no setEnabledPath; the actual view
    // class has to offer it as an invokable method. An empty path is passed to reset it.
    if (d->view)
        QMetaObject::invokeMethod(d->view, "setEnabledPath", Qt::DirectConnection,
                                  Q_ARG(QPainterPath, QPainterPath()));
}






// Turns a run of quick property edits into one undo step. propertyChanged restarts propertyTimer
// with each edit, and here the command gathered meanwhile is finished and pushed. Without a
// pending command only the timer and the flag are reset.
void NetEditPrivate::closePropertyBurst()
{
    propertyTimer.stop();
    pendingPropertyApplied = false;
    if (ChangePropertyCommand *cmd = pendingPropertyCommand) {
        // Cleared before finish and push, because pushing runs the command's redo. A
        // propertyChanged caused by that would otherwise still see a pending command and restart
        // the timer.
        pendingPropertyCommand = nullptr;
        cmd->finish();
        // A burst without any net effect is deleted, so the user does not meet an undo step that
        // does nothing.
        if (cmd->changesNothing()) {
            delete cmd;
            return;
        }
        // push hands the command over to the stack. Without a stack nobody else would take it, so
        // it is deleted here.
        if (undoStack)
            undoStack->push(cmd);
        else
            delete cmd;
        if (net && !net->isChanged())
            net->setChanged(true);
    }
}

// --- tree and selection ------------------------------------------------------

void NetEdit::objectAdded(Kavrela::NetObject *obj, QObject *parent)
{
    // Brings the tree in line with one object and everything below it. The object is found or
    // created under each entry of its parent, then the method calls itself for the objects below,
    // and entries that were not met again are removed. It can therefore be called repeatedly for
    // the same object without doubling its entries.
    if (!obj)
        return;
    if (!parent)
        parent = obj->parent();
    // An object without a parent has no place in the tree and is left out.
    if (!parent)
        return;
    auto *parentObj = qobject_cast<Kavrela::NetObject *>(parent);
    QList<QTreeWidgetItem *> own = d->objectItems.values(obj);
    QList<QTreeWidgetItem *> parents =
        parentObj ? d->objectItems.values(parentObj) : QList<QTreeWidgetItem *>();
    // values() gives the newest first; the tree is kept in insertion order.
    std::reverse(parents.begin(), parents.end());
    // When the parent is not a network object, or has no entry itself, null takes the place of the
    // parent entry, so the loop below still runs once.
    if (parents.isEmpty())
        parents << nullptr;
    const QString name = d->getObjectNameForTree(obj);
    const char *cls = obj->metaObject()->className();
    QHash<Kavrela::NetObject *, QTreeWidgetItem *> stale;
    for (QTreeWidgetItem *p : parents) {
        QTreeWidgetItem *group = d->getSubtreeItem(p, cls);
        // The object's own entry in this group, if it has one (the last one
        // when it has several).
        QTreeWidgetItem *found = nullptr;
        int foundRow = -1;
        for (QTreeWidgetItem *ti : qAsConst(own)) {
            if (ti->parent() != group)
                continue;
            // indexOfChild searches the group row by row. With a single entry there is nothing to
            // compare, so the search is skipped and 0 stands in.
            const int row = own.size() == 1 ? 0 : group->indexOfChild(ti);
            if (!found || row > foundRow) {
                found = ti;
                foundRow = row;
            }
        }
        if (found) {
            // A matched entry is taken off the list, so it cannot be matched again for the next
            // parent entry.
            own.removeAll(found);
            found->setText(0, name);
            const auto sub = d->treeChildObjects(found);
            // All objects below the existing entry are first assumed to be outdated, and each one
            // reached again is struck off. If an edge showed lanes 1, 2 and 3 and now has 1 and 3,
            // lane 2 remains and its row is removed at the end.
            for (auto it = sub.begin(); it != sub.end(); ++it)
                stale.insert(it.key(), it.value());
        } else {
            auto *item = new ObjectTreeEntry(QStringList{name, dn(QString::fromLatin1(cls))});
            group->addChild(item);
            // The two maps are a pair: objectItems leads from an object to its rows, of which
            // there may be several, and treeItemObjects leads from a row to its one object. Both
            // have to be updated together.
            d->objectItems.insert(obj, item);
            d->treeItemObjects.insert(item, obj);
        }
    }
    // A granule refers to nodes and edges that need not be its children, so they are passed on
    // with the granule as explicit parent and appear below it as well. The exact comparison of the
    // class name is what justifies the static_cast.
    if (qstrcmp(cls, "Kavrela::Granule") == 0) {
        auto *g = static_cast<Kavrela::Granule *>(obj);
        for (Kavrela::Node *n : g->nodes()) {
            stale.remove(n);
            objectAdded(n, obj);
        }
        for (Kavrela::Edge *e : g->edges()) {
            stale.remove(e);
            objectAdded(e, obj);
        }
    }
    if (qstrcmp(cls, "Kavrela::DetectorGroup") == 0) {
        for (Kavrela::Detector *det : static_cast<Kavrela::DetectorGroup *>(obj)->detectors()) {
            stale.remove(det);
            objectAdded(det, obj);
        }
    }
    // Children are passed without a parent, so the nested call takes their own parent, which is
    // this object.
    for (QObject *c : obj->children()) {
        auto *child = qobject_cast<Kavrela::NetObject *>(c);
        if (!child)
            continue;
        stale.remove(child);
        objectAdded(child, nullptr);
    }
    for (QTreeWidgetItem *item : stale)
        d->removeTreeItems({item});
    if (d->net) {
        GenericGraphicsItem *gi = d->net->object2item(obj);
        // A connection added later has to follow the present display setting: simple view unless
        // the full view action is checked.
        if (gi && gi->type() == ConnectionType)
            static_cast<Connectiong *>(gi)->setSimpleView(!d->fullConnectionsAction->isChecked());
    }
}

// Carries the tree's selection over to the scene and the property editor. The traces of the former
// selection are removed first, then each selected object is shown on the map, and finally the
// editor's list is adjusted by difference.
void NetEdit::objectTreeSelectionChanged()
{
    if (d->treeSyncGuard)
        return;
    d->sceneSyncGuard = true;
    // Taken before anything changes, because the comparison at the end needs the objects that were
    // shown up to now.
    const QList<QObject *> shownList = d->objectEditor->objects();
    // The objects shown before, in order; those still selected are taken off.
    QSet<QObject *> stillShown;
    if (d->scene)
        d->scene->clearSelection();
    // The last selection may have left edges in geometry edit and items on the selection layer.
    // Both are put right before the new selection adds its own.
    d->endGeometryEdit();
    d->restoreReparentedItems();
    const QList<QTreeWidgetItem *> sel = d->objectsTree->selectedItems();
    d->copyAction->setEnabled(!sel.isEmpty());
    QList<QObject *> shown;
    shown.reserve(sel.size());
    for (QTreeWidgetItem *ti : sel) {
        Kavrela::NetObject *obj = d->treeItemObjects.value(ti);
        // Class group rows have no object and are skipped.
        if (!obj)
            continue;
        stillShown.insert(obj);
        GenericGraphicsItem *gi = d->net ? d->net->object2item(obj) : nullptr;
        if (gi) {
            QGraphicsItem *parent = gi->parentItem();
            const Layer *layer = Networkg::layerOf(gi);
            // An item that is hidden because its layer is hidden moves to the selection layer, so
            // the user can see what was selected. Its former parent is remembered for
            // restoreReparentedItems.
            if (!gi->isVisible() && layer && !layer->isVisible() && d->net) {
                if (Layer *sel = d->net->layer(Networkg::layerSelection)) {
                    d->reparentedItems.insert(gi, parent);
                    gi->setParentItem(sel);
                }
            }
            // Edges and edge groups are opened for geometry editing; other items are simply marked
            // as selected.
            if (gi->type() == EdgeType || gi->type() == EdgeGroupType)
                d->startGeometryEdit(gi);
            else
                gi->setSelected(true);
        }
        // Connections and crosswalks of a signal group are selected on the map along with it. They
        // go into stillShown but not into shown, so an editor already displaying them keeps them,
        // but they are not newly added to it.
        if (qstrcmp(obj->metaObject()->className(), "Kavrela::SignalGroup") == 0) {
            auto *sg = static_cast<Kavrela::SignalGroup *>(obj);
            for (int i = sg->connectionCount() - 1; i >= 0; --i) {
                Kavrela::NetObject *c = sg->connection(i);
                if (!c)
                    continue;
                stillShown.insert(c);
                if (GenericGraphicsItem *cg = d->net ? d->net->object2item(c) : nullptr)
                    cg->setSelected(true);
            }
            for (int i = sg->crossWalkCount() - 1; i >= 0; --i) {
                Kavrela::NetObject *c = sg->crossWalk(i);
                if (!c)
                    continue;
                stillShown.insert(c);
                if (GenericGraphicsItem *cg = d->net ? d->net->object2item(c) : nullptr)
                    cg->setSelected(true);
            }
        }
        shown.append(obj);
    }
    d->objectEditor->addObjects(shown);
    // Placed after the loop, so that the geometry edit has been started for each selected edge or
    // edge group before the earlier state is saved.
    if (d->pendingGeometryCommand)
        d->pendingGeometryCommand->saveBefore();
    QList<QObject *> gone;
    for (QObject *o : shownList) {
        if (stillShown.contains(o))
            continue;
        auto *no = qobject_cast<Kavrela::NetObject *>(o);
        // Only objects that have a row in the tree are taken out of the editor. If A and B were
        // shown and B and C are selected now, A is removed, C has been added and B stays
        // untouched.
        if (no && d->objectItems.contains(no))
            gone.append(no);
    }
    d->objectEditor->removeObjects(gone);
    d->sceneSyncGuard = false;
}

// Brings the object of a double-clicked row into view. Granules, zones and other drawable objects
// yield a rectangle to zoom to, while matrices and traffic states start their own editing step
// instead.
void NetEdit::objectTreeItemDoubleClicked(QTreeWidgetItem *item, int)
{
    Kavrela::NetObject *obj = d->treeItemObjects.value(item);
    if (!obj || !d->net || !d->view)
        return;
    QRectF rect;
    Kavrela::GeoUtil *geo = d->net->geoUtil();
    auto toScene = [geo](const QRectF &r) {
        if (!geo)
            return r;
        const QPointF a = geo->xyToGeo(r.topLeft());
        const QPointF b = geo->xyToGeo(r.bottomRight());
        // As in pickSquare, the converted corners can come out in reversed order.
        return QRectF(a, b).normalized();
    };
    if (obj->inherits("Kavrela::Granule")) {
        QRectF r;
        // Unites the outlines of the granule's nodes. A node without a shape yet contributes a
        // rectangle around its position, so it still counts.
        for (Kavrela::Node *n : static_cast<Kavrela::Granule *>(obj)->nodes()) {
            const QRectF b = n->shape().boundingRect();
            if (!n->shape().isEmpty())
                r |= b;
            else
                r |= pointRect(n->pos());
        }
        rect = toScene(r);
    } else if (auto *taz = qobject_cast<Kavrela::Taz *>(obj)) {
        // A zone is located by a point, so a box of 100 by 100 around it is shown: position (200,
        // 300) gives (150, 250) to (250, 350).
        rect = toScene(QRectF(taz->pos() - QPointF(50, 50), QSizeF(100, 100)));
    } else if (qobject_cast<Kavrela::OdMatrix *>(obj)) {
        // Queued, so it runs from the event loop after the tree has finished handling the double
        // click. The same applies to the traffic state below.
        QMetaObject::invokeMethod(this, "changeODMatrix", Qt::QueuedConnection);
        return;
    } else if (qobject_cast<Kavrela::TrafficState *>(obj)) {
        QMetaObject::invokeMethod(this, "changeTrafficState", Qt::QueuedConnection);
        return;
    } else {
        GenericGraphicsItem *gi = d->net->object2item(obj);
        if (!gi || !gi->isVisible())
            return;
        // An item that ignores transformations has its size in pixels, which means nothing in
        // scene units, so its position is used instead.
        if (gi->flags() & QGraphicsItem::ItemIgnoresTransformations)
            rect = pointRect(gi->pos());
        else
            rect = gi->sceneOutlineRect();
    }
    // QGraphicsView's own fitInView is not invokable by name, so the view class has to declare one
    // that takes a QRectF.
    QMetaObject::invokeMethod(d->view, "fitInView", Q_ARG(QRectF, rect));
}

// --- property editor hooks ---------------------------------------------------

void NetEdit::beforeProperyContextMenu(QMenu &menu, QObject *obj, QByteArray)
{
    if (!obj)
        return;
    // Granules are tested first because they are network objects too and would otherwise get the
    // general menu entry for showing them on the tree.
    if (obj->inherits("Kavrela::Granule")) {
        auto *no = static_cast<Kavrela::NetObject *>(obj);
        const QList<QTreeWidgetItem *> items = d->objectItems.values(no);
        // Makes the granule the current row before the menu entries can be used. values() lists
        // the newest row first, so last() is the oldest.
        if (!items.isEmpty())
            d->objectsTree->setCurrentItem(items.last());
        menu.addAction(tr("Show on map"), this, SLOT(showSelectionOnscene()));
        menu.addAction(tr("Show on tree"), this, SLOT(showGranuleOnTree()));
    } else if (obj->inherits("Kavrela::NetObject")) {
        menu.addAction(tr("Show on map"), this, SLOT(showSelectionOnscene()));
        menu.addAction(tr("Show on tree"), this, SLOT(showSelectionOnTree()));
    }
}

void NetEdit::propertyChanged(QObject *obj, QByteArray prop_name)
{
    auto *no = qobject_cast<Kavrela::NetObject *>(obj);
    if (!no || no->temporary())
        return;
    // While a move is in progress its own command covers the change, so the property burst is left
    // alone.
    if (!d->pendingMoveCommand && d->pendingPropertyCommand) {
        d->pendingPropertyApplied = true;
        // Restarting replaces the running timer: edits at 0, 60 and 120 ms lead to a single expiry
        // at about 220 ms.
        d->propertyTimer.start(100, this);
    }
    // Both properties can affect the row's label: one is the name, the other decides about the
    // question mark in getObjectNameForTree.
    if (prop_name == "name" || prop_name == "valid")
        d->updateObjectNameInTree(no);
    if (GenericGraphicsItem *gi = d->net ? d->net->object2item(no) : nullptr) {
        const int t = gi->type();
        if (t == EdgeType || t == LaneType || t == NodeType || t == EdgeGroupType)
            gi->setEdit(false);
    }
    // Dynamic properties have no setter that could mark the network as changed, so it is done
    // here.
    if (no->dynamicPropertyNames().contains(prop_name) && d->net)
        d->net->setChanged(true);
}

void NetEdit::propertySelected(QObject *obj, QByteArray prop_name)
{
    if (!obj)
        return;
    // A value that is not an object pointer converts to null, so plain properties do nothing and
    // references lead to the object they point to.
    QObject *ref = obj->property(prop_name.constData()).value<QObject *>();
    if (ref)
        selectObjectInTree(ref);
}

void NetEdit::undoIndexChanged(int index)
{
    if (!d->undoStack)
        return;
    // The stack's index names the command that redo would run next. After undoing the last of
    // three commands it is 2, and command(2) is the one just undone. After a push it is 3, where
    // no command exists, so the one before is taken.
    const QUndoCommand *cmd = d->undoStack->command(index);
    if (!cmd)
        cmd = d->undoStack->command(index - 1);
    if (!cmd || !d->net)
        return;
    // The id stands for the command's class and is what the static_cast below relies on, so it has
    // to match the id that class returns.
    if (cmd->id() == 2) {
        const auto *pc = static_cast<const ChangePropertyCommand *>(cmd);
        // The command names its objects by id, so they are looked up in the network as it is now.
        for (int id : pc->objectIds())
            d->updateObjectNameInTree(d->net->findObject(id));
    } else if (cmd->id() == 8) {
        if (static_cast<const DownloadNetCommand *>(cmd)->loadFailed())
            emit logMessage(d->net->errorString(), QtWarningMsg);
    }
    if (!d->net->isChanged())
        d->net->setChanged(true);
}

// --- action handlers ---------------------------------------------------------



void NetEdit::on_addNode_triggered(bool c) { d->enterMode(1, d->addNodeAction, c); }
// The slots from here on differ in the mode number and the action. The argument is the action's
// new check state, so false means that the running tool was clicked off.
void NetEdit::on_addJunction_triggered(bool c) { d->enterMode(2, d->addJunctionAction, c); }
void NetEdit::on_addEdge_triggered(bool c) { d->enterMode(3, d->addEdgeAction, c); }
void NetEdit::on_addEdgeGroup_triggered(bool c) { d->enterMode(4, d->addEdgeGroupAction, c); }
void NetEdit::on_addCrosswalk_triggered(bool c) { d->enterMode(9, d->addCrosswalkAction, c); }
void NetEdit::on_addWalkingArea_triggered(bool c) { d->enterMode(10, d->addWalkingAreaAction, c); }
void NetEdit::on_addRoute_triggered(bool c) { d->enterMode(12, d->addRouteAction, c); }
void NetEdit::on_addPolygon_triggered(bool c) { d->enterMode(15, d->addPolygonAction, c); }
void NetEdit::on_addPtStop_triggered(bool c) { d->enterMode(16, d->addPtStopAction, c); }
void NetEdit::on_addTaz_triggered(bool c) { d->enterMode(17, d->addTazAction, c); }
void NetEdit::on_addLanesConnection_triggered(bool c)
{
    d->enterMode(5, d->addLanesConnectionAction, c);
}
void NetEdit::on_addDetector_triggered(bool c) { d->enterMode(6, d->addDetectorAction, c); }
void NetEdit::on_addEmergencyDetector_triggered(bool c)
{
    d->enterMode(7, d->addEmergencyDetectorAction, c);
}
void NetEdit::on_addCompositeDetector_triggered(bool c)
{
    d->enterMode(8, d->addCompositeDetectorAction, c);
}
void NetEdit::on_actionJoin_nodes_mode_triggered(bool c) { d->enterMode(11, d->joinNodesAction, c); }

} // namespace Kavrelga
