// The signal-definition file of a legacy SUMO export.
#include "sumonet_p.h"

#include "legacy/control/compositedetector.h"
#include "legacy/road/connection.h"
#include "legacy/road/crosswalk.h"
#include "legacy/control/detector.h"
#include "legacy/control/detectorgroup.h"
#include "legacy/road/edge.h"
#include "legacy/geometry/geofunctions.h"
#include "legacy/control/granule.h"
#include "legacy/model/kavrel.h"
#include "legacy/road/lane.h"
#include "legacy/road/node.h"
#include "legacy/control/signalgroup.h"
#include "legacy/road/stopline.h"
#include "legacy/road/walkingarea.h"

#include "sumo/common/sumodocument_p.h"
#include "sumo/common/sumotldef_impl_p.h"

namespace {

// Where the legacy model keeps what the signal-definition writer reads.
struct TlDefAccess
{
    using Network = Kavrel;

    static Network *network(const SUMONetPrivate &model) { return model.net; }
    // value() gives null for a crosswalk that has no crossing edge and adds no entry to the map.
    static SUMOEdge *crossing(const SUMONetPrivate &model, CrossWalk *crosswalk)
    {
        return model.crossings.value(crosswalk);
    }
    static SUMOEdge *walkingArea(const SUMONetPrivate &model, WalkingArea *area)
    {
        return model.walkingAreas.value(area);
    }
    static CrossWalk *crosswalk(const WalkingArea::Item *item) { return item->crosswalk; }
    static bool cwStart(const WalkingArea::Item *item) { return item->cwStart; }
    // A null object reads like one that lacks the property: both give an invalid QVariant, so the
    // caller needs no null check of its own.
    static QVariant property(const QObject *object, const char *name)
    {
        return object ? object->property(name) : QVariant();
    }
    // Metres between the geographic positions.
    static double distance(Detector *detector, Node *node)
    {
        // Both pointers are dereferenced unchecked, so neither may be null.
        return geoDistance(detector->pos(), node->pos());
    }
    // The projection of the network's coordinates, also when none is
    // defined.
    static void writeProjection(QXmlStreamWriter &writer, const char *projection)
    {
        // fromUtf8() turns a null pointer into a null string, so the attribute is still written,
        // as proj_param="".
        writer.writeAttribute(QStringLiteral("proj_param"), QString::fromUtf8(projection));
    }
};

} // namespace

void SUMONetPrivate::saveTlDefs(const QString &path)
{
    // The shared writer reaches the legacy model through the static functions of TlDefAccess,
    // bound at compile time: no access object is created, and a function the writer uses must keep
    // its name and a matching signature here or the template no longer compiles.
    TlDefWriter<TlDefAccess>::save(*this, path, projectionStr());
}
