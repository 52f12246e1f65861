// Sources header of the current editor: the first include of every source
// of the common/ folders when the current library builds it
// (KAV_EDITOR_GENERATION_HEADER). It brings the generation's classes that
// the shared sources use, and defines the hooks where the generations'
// code differs; legacy/scene/editorgeneration_p.h defines the same hooks for
// the legacy editor.
#pragma once

#include "editorgeneration.h"

#include "connectiong.h"
#include "crosswalkg.h"
#include "edgeg.h"
#include "genericgraphicsitem.h"
#include "itemtypes.h"
#include "layer.h"
#include "netedit.h"
#include "netedit_p.h"
#include "networkg.h"
#include "networkg_p.h"
#include "panoramagraphicsitem.h"
#include "walkingareag.h"
#include "pathfunctions.h"
#include "toolcursors.h"

#include "sumoexportdlga.h"
#include "topologycommands.h"
#include "membershipcommands.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/emergencydetector.h"
#include "control/granule.h"
#include "control/ptstop.h"
#include "control/route.h"
#include "control/signalgroup.h"
#include "geometry/flatgeometry.h"
#include "geometry/geopolyline.h"
#include "geometry/geoshape.h"
#include "geometry/geoutil.h"
#include "model/customobject.h"
#include "model/netobject.h"
#include "model/network.h"
#include "model/network_p.h"
#include "model/polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"
#include "sumo/platform.h"

#include "propertyeditor/objecteditortree.h"

#include <QMetaProperty>
#include <QRectF>
#include <QString>
#include <QXmlStreamReader>

// The plane functions of the model library that shared code calls by their
// plain names (the legacy model declares them in the global namespace).
namespace Kavrelga {
using Kavrela::flatParallel;
} // namespace Kavrelga

// Scene and plane. Items hold the network's projection service (geo below):
// model geometry is in plane metres, the scene geographic while a projection
// is set up. KAV_EDITOR_PROJECTS(geo) tells whether geo converts at all;
// KAV_EDITOR_TO_PLANE and KAV_EDITOR_TO_SCENE convert scene points (or
// lines, rectangles, x and y) into plane metres and back, in place, and
// KAV_EDITOR_PATH_TO_SCENE a painter path built in plane metres;
// KAV_EDITOR_MODEL_TO_SCENE turns model geometry into scene geometry. The
// legacy generation, with one projection for the process and a geographic
// model, does not use geo (which names a member only this generation has).
#define KAV_EDITOR_PROJECTS(geo) ::Kavrelga::isProjected(geo)
#define KAV_EDITOR_TO_PLANE(geo, ...) (geo)->geoToXY(__VA_ARGS__)
#define KAV_EDITOR_TO_SCENE(geo, ...) (geo)->xyToGeo(__VA_ARGS__)
#define KAV_EDITOR_PATH_TO_SCENE(geo, path) xyPathToGeo(path, geo)
#define KAV_EDITOR_MODEL_TO_SCENE(geo, ...)                                                \
    do {                                                                                   \
        if (KAV_EDITOR_PROJECTS(geo))                                                      \
            (geo)->xyToGeo(__VA_ARGS__);                                                   \
    } while (0)

namespace Kavrelga {

// The scene rectangle of an item drawn in device pixels at p.
inline QRectF scenePointRect(const QPointF &p)
{
    return QRectF(p.x() - 0.000005, p.y() - 0.000005, 0.00001, 0.00001);
}

// The class name an item's tool tip shows: the object's display name of its
// class.
inline QString itemClassName(NetObject *obj)
{
    const QMetaProperty user = obj->metaObject()->userProperty();
    return user.isValid() ? user.read(obj).toString() : QString();
}

// The distance of two model points in metres.
inline double modelDistance(const QPointF &a, const QPointF &b)
{
    return Kavrela::flatDistance(a, b);
}

// What an item of a walking area joins to the area.
inline Stopline *waItemStopline(const WalkingArea::Item *item)
{
    return item->stopline();
}

inline CrossWalk *waItemCrosswalk(const WalkingArea::Item *item)
{
    return item->crosswalk();
}

inline Lane *waItemLane(const WalkingArea::Item *item)
{
    return item->lane();
}

inline bool waItemCwStart(const WalkingArea::Item *item)
{
    return item->cwStart();
}

// A new signal group of the granule with that content.
inline SignalGroup *newSignalGroup(QList<Connection *> &connections,
                                   QList<CrossWalk *> &crosswalks, Granule *granule)
{
    return new SignalGroup(connections, crosswalks, granule);
}

// Items: the scene point of a model point (through the item's projection
// service).
inline QPointF itemScenePoint(const GenericGraphicsItem *item, const QPointF &modelPoint)
{
    return item->geoPos(modelPoint);
}

// Item drawing: the handles of a selected crosswalk carry their numbers; a
// node marker is centred on a whole device pixel.
constexpr bool crosswalkHandleNumbers = true;
constexpr bool nodeMarkerOnWholePixels = true;

// The items under a click are looked up with the view as the user sees it (its viewport transform).
constexpr bool clickItemsInViewport = true;

// The number a detector item shows close up (0: none), and whether a
// composite detector is drawn as invalid.
inline int detectorLabel(const Detector *detector)
{
    return detector->tlId();
}

inline bool compositeDetectorInvalid(CompositeDetector *detector)
{
    return !detector->isValid();
}

// Whether the object is a temporary one, outside the undo history.
inline bool isTemporary(NetObject *obj)
{
    return obj->temporary();
}

// Panorama. The page in the resource tree, the marker of a new panorama at
// a scene point, and a lane's skeleton and a scene point in plane metres,
// for the direction the panorama looks in (false: no projection service).
constexpr char panoramaPage[] = ":/kavrelga/street_view.html";

inline PanoramaGraphicsItem *newPanoramaMarker(SceneNetwork *net, const QPointF &scenePoint)
{
    return new PanoramaGraphicsItem(scenePoint, net ? net->geoUtil() : nullptr, 0, nullptr);
}

inline bool planeLaneSkeleton(SceneNetwork *net, Lane *lane, QPointF *point,
                              GeoPolyline *skeleton)
{
    if (!net->geoUtil())
        return false;
    *point = net->geoUtil()->geoToXY(*point);
    *skeleton = lane->fullSkeleton();
    return true;
}

// The SUMO export dialog that the controller opens.
using ExportDialog = ::SUMOExportDlga;
// The base name of the library's translation files.
constexpr char translationFile[] = "qkavrelga";
// The translation context of the export dialog's texts.
constexpr char exportDialogContext[] = "SUMOExportDlga";

namespace Platform = Kavrela::Platform;

// Undo snapshots. The values a snapshot writes are brought up to date first,
// so that it holds what a later write of the network would (a node on a
// group's course moves when the group's course is redone).
inline void refreshBeforeWrite(NetObject *obj)
{
    obj->skeleton();
    obj->pos();
}

// Undo snapshots: the objects that refer to obj beyond its linked objects.
// The current model links every referrer, but a stop line lists only its
// connections: the walking areas that join it are added here.
inline QList<NetObject *> snapshotReferrers(NetObject *obj)
{
    QList<NetObject *> referrers;
    if (auto *line = qobject_cast<Stopline *>(obj)) {
        const QList<WalkingArea *> areas = line->walkingAreas();
        for (WalkingArea *area : areas)
            referrers.append(area);
    }
    return referrers;
}

// A property edit is recorded as a step also when its snapshots before and
// after are the same (a class command that changes no class).
constexpr bool dropStepsThatChangeNothing = false;

// The end of a property edit: the current model removes no object for
// having lost what it holds.
inline void removeEmptiedObjects(ModelNetwork *, const QList<NetObject *> &)
{
}

// Reads a snapshot of this network back into it, without the trial on a copy
// of the whole network.
inline bool readOwnDocument(ModelNetwork *network, QXmlStreamReader &reader)
{
    return Kavrela::NetworkPrivate::joinOwnDocument(network, reader);
}

// While one is open, the link lists that an undo's reading makes longer
// are noted; finish() puts them into the order of a fresh read of the
// document (see NetworkPrivate::beginLinkOrder). One that is not finished
// (a failed reading) leaves the lists as they are.
class LinkOrderKept
{
public:
    explicit LinkOrderKept(ModelNetwork *network)
        : m_network(network), m_open(Kavrela::NetworkPrivate::beginLinkOrder())
    {
    }
    ~LinkOrderKept()
    {
        if (m_open)
            Kavrela::NetworkPrivate::endLinkOrder(nullptr);
    }
    LinkOrderKept(const LinkOrderKept &) = delete;
    LinkOrderKept &operator=(const LinkOrderKept &) = delete;
    void finish()
    {
        if (m_open)
            Kavrela::NetworkPrivate::endLinkOrder(m_network);
        m_open = false;
    }

private:
    ModelNetwork *m_network;
    bool m_open;
};

// The event filter: a Control-click puts a vertex into every item in
// geometry edit; the items under the pointer are taken as the viewport
// shows them; the model reports a marker's change itself.
constexpr bool vertexOnFirstEditedItem = false;
constexpr bool pickWithViewportTransform = true;

inline void markDropChanged(NetObject *)
{
}

} // namespace Kavrelga
