// Sources header of the legacy editor: the first include of every source of
// the common/ folders when the legacy library builds it
// (KAV_EDITOR_GENERATION_HEADER). It brings the legacy classes that the
// shared sources use and defines the hooks of scene/editorgeneration_p.h the
// legacy way: the scene is in the model's geographic coordinates, metric
// constructions go through the one projection of the legacy model (geoToXY,
// xyToGeo), and undo snapshots are read back with Kavrel::load.
#pragma once

#include "legacy/scene/editorgeneration.h"

#include "legacy/dialogs/sumoexportdlg.h"
#include "legacy/editor/netedit.h"
#include "legacy/editor/netedit_p.h"
#include "legacy/editor/objectcommands.h"
#include "legacy/editor/topologycommands.h"
#include "legacy/scene/connectiong.h"
#include "legacy/scene/crosswalkg.h"
#include "legacy/scene/edgeg.h"
#include "legacy/scene/genericgraphicsitem.h"
#include "legacy/scene/itemtypes.h"
#include "legacy/scene/kavrelg.h"
#include "legacy/scene/kavrelg_p.h"
#include "legacy/scene/layer.h"
#include "legacy/scene/panoramagraphicsitem.h"
#include "legacy/scene/walkingareag.h"
#include "legacy/scene/itemcursors.h"
#include "legacy/scene/pathfunctions.h"

#include "legacy/control/compositedetector.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/control/emergencydetector.h"
#include "legacy/control/granule.h"
#include "legacy/control/prioritydetector.h"
#include "legacy/control/ptstop.h"
#include "legacy/control/route.h"
#include "legacy/control/signalgroup.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/geometry/geopolyline.h"
#include "legacy/geometry/geoshape.h"
#include "legacy/model/customobject.h"
#include "legacy/model/kavrel.h"
#include "legacy/model/netobject.h"
#include "legacy/model/polygonobject.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/road/edge.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include "legacy/geometry/generation.h"
#include "sumo/common/platform.h"

#include "propertyeditor/objecteditortree.h"

#include <QRectF>
#include <QString>
#include <QXmlStreamReader>

// Scene and plane (see scene/editorgeneration_p.h): the scene is the
// model's geographic space; the plane metres of metric constructions come
// from the legacy model's one projection. The first argument, the current
// generation's projection service, is not used here.
#define KAV_EDITOR_PROJECTS(geo) true
#define KAV_EDITOR_TO_PLANE(geo, ...) geoToXY(__VA_ARGS__)
#define KAV_EDITOR_TO_SCENE(geo, ...) xyToGeo(__VA_ARGS__)
#define KAV_EDITOR_PATH_TO_SCENE(geo, path) xyPathToGeo(path)
#define KAV_EDITOR_MODEL_TO_SCENE(geo, ...)                                                \
    do {                                                                                   \
    } while (0)

// The scene rectangle of an item drawn in device pixels at p: the square of
// 1 m around it.
inline QRectF scenePointRect(const QPointF &p)
{
    return GeoShape::unitRect(p);
}

// The class name an item's tool tip shows (the meta-object's own text: no
// copy).
inline QLatin1String itemClassName(NetObject *obj)
{
    return QLatin1String(obj->metaObject()->className());
}

// The distance of two model points in metres.
inline double modelDistance(const QPointF &a, const QPointF &b)
{
    return geoDistance(a, b);
}

// What an item of a walking area joins to the area.
inline Stopline *waItemStopline(const WalkingArea::Item *item)
{
    return item->stopline;
}

inline CrossWalk *waItemCrosswalk(const WalkingArea::Item *item)
{
    return item->crosswalk;
}

inline Lane *waItemLane(const WalkingArea::Item *item)
{
    return item->lane;
}

inline bool waItemCwStart(const WalkingArea::Item *item)
{
    return item->cwStart;
}

// A new signal group of the granule with that content.
inline SignalGroup *newSignalGroup(QList<Connection *> &connections,
                                   QList<CrossWalk *> &crosswalks, Granule *granule)
{
    auto *group = new SignalGroup(granule);
    for (Connection *connection : qAsConst(connections))
        group->addConnection(connection);
    for (CrossWalk *crosswalk : qAsConst(crosswalks))
        group->addCrossWalk(crosswalk);
    return group;
}

// Items: a model point is a scene point as it is.
inline QPointF itemScenePoint(const GenericGraphicsItem *, const QPointF &modelPoint)
{
    return modelPoint;
}

// Item drawing: the handles of a selected crosswalk are plain squares; a
// node marker is centred on the node's exact device position.
constexpr bool crosswalkHandleNumbers = false;
constexpr bool nodeMarkerOnWholePixels = false;

// The items under a click are looked up with the view's transform.
constexpr bool clickItemsInViewport = false;

// A detector item shows no number; a composite detector has one look.
inline int detectorLabel(const Detector *)
{
    return 0;
}

inline bool compositeDetectorInvalid(CompositeDetector *)
{
    return false;
}

// The legacy model has no temporary objects.
inline bool isTemporary(NetObject *)
{
    return false;
}

// Panorama. The page in the resource tree, the marker of a new panorama at
// a scene point, and a lane's skeleton and a scene point in plane metres,
// for the direction the panorama looks in.
constexpr char panoramaPage[] = ":/street_view.html";

inline PanoramaGraphicsItem *newPanoramaMarker(SceneNetwork *, const QPointF &scenePoint)
{
    return new PanoramaGraphicsItem(scenePoint, 0, nullptr);
}

inline bool planeLaneSkeleton(SceneNetwork *, Lane *lane, QPointF *point, GeoPolyline *skeleton)
{
    *point = geoToXY(*point);
    *skeleton = geoToXY(lane->fullSkeleton());
    return true;
}

// The SUMO export dialog that the controller opens.
using ExportDialog = SUMOExportDlg;
// The base name of the library's translation files.
constexpr char translationFile[] = "qkavrelg";
// The translation context of the export dialog's texts.
constexpr char exportDialogContext[] = "SUMOExportDlg";

// Undo snapshots: the legacy model keeps its derived values up to date
// itself.
inline void refreshBeforeWrite(NetObject *)
{
}

// Undo snapshots: the objects that refer to obj without being among its
// linked objects and that go with it. A stop or start line's connections
// and walking areas are deleted with the line: a snapshot of the line's lane
// holds them, so that undo brings them back. A connection or crosswalk
// leaves its signal groups when it goes, a crosswalk its walking areas: the
// snapshot holds the groups and areas, so that undo lists it in them again.
// A connection's snapshot holds the routes through its lanes. An edge that
// goes shortens the routes that drive it (or takes a route left
// with one step with it) and empties the composite detectors that list it:
// the snapshot of the edge holds them as they were.
inline QList<NetObject *> snapshotReferrers(NetObject *obj)
{
    QList<NetObject *> referrers;
    if (auto *edge = qobject_cast<Edge *>(obj)) {
        if (auto *network = qobject_cast<Kavrel *>(edge->parent()))
            referrers = network->objectsOverEdge(edge);
    } else if (auto *line = qobject_cast<Stopline *>(obj)) {
        for (Connection *connection : line->connections())
            referrers.append(connection);
        for (WalkingArea *area : line->walkingAreas())
            referrers.append(area);
    } else if (auto *connection = qobject_cast<Connection *>(obj)) {
        for (SignalGroup *group : connection->signalGroups())
            referrers.append(group);
        // A route through the connection's lanes no longer joins up without
        // it and reads back as a partial route: the snapshot holds the route
        // whole.
        Lane *lane = connection->startLane();
        auto *network = qobject_cast<Kavrel *>(connection->parent());
        if (lane && lane->edge() && network) {
            for (NetObject *user : network->objectsOverEdge(lane->edge())) {
                if (qobject_cast<Route *>(user))
                    referrers.append(user);
            }
        }
    } else if (auto *crosswalk = qobject_cast<CrossWalk *>(obj)) {
        if (SignalGroup *group = crosswalk->signalGroup())
            referrers.append(group);
        for (WalkingArea *area : crosswalk->walkingAreas())
            referrers.append(area);
    }
    return referrers;
}

// A property edit whose snapshots before and after are the same is dropped
// from the undo stack.
constexpr bool dropStepsThatChangeNothing = true;

// The end of a property edit: the objects it emptied (an edge without
// lanes, a detector group without detectors) go now rather than in the next
// update, so that the step's after state is the one that stays.
inline void removeEmptiedObjects(ModelNetwork *network, const QList<NetObject *> &objects)
{
    network->removeEmptiedObjects(objects);
}

// Reads a snapshot of this network back into it: a joining load, in which
// an element whose id names an object reads into that object.
inline bool readOwnDocument(ModelNetwork *network, QXmlStreamReader &reader)
{
    return network->load(reader, true);
}

// The order of link lists after an undo's reading (see the current
// generation's LinkOrderKept): the legacy snapshots are read as they were.
class LinkOrderKept
{
public:
    explicit LinkOrderKept(ModelNetwork *) {}
    void finish() {}
};

// The event filter: a Control-click puts a vertex into the first item in
// geometry edit only; the items under the pointer are taken with the view's
// transform; a marker dropped without an undo stack marks what it changed.
constexpr bool vertexOnFirstEditedItem = true;
constexpr bool pickWithViewportTransform = false;

inline void markDropChanged(NetObject *obj)
{
    obj->dirty();
}
