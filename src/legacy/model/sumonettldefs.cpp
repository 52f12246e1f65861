// The signal-definition file of a legacy SUMO export.
#include "sumonet_p.h"

#include "compositedetector.h"
#include "connection.h"
#include "crosswalk.h"
#include "detector.h"
#include "detectorgroup.h"
#include "edge.h"
#include "geofunctions.h"
#include "granule.h"
#include "kavrel.h"
#include "lane.h"
#include "node.h"
#include "signalgroup.h"
#include "stopline.h"
#include "walkingarea.h"

#include "sumo/common/sumodocument_p.h"
#include "sumo/common/sumotldef_impl_p.h"

namespace {

// Where the legacy model keeps what the signal-definition writer reads.
struct TlDefAccess
{
    using Network = Kavrel;

    static Network *network(const SUMONetPrivate &model) { return model.net; }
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
    static QVariant property(const QObject *object, const char *name)
    {
        return object ? object->property(name) : QVariant();
    }
    // Metres between the geographic positions.
    static double distance(Detector *detector, Node *node)
    {
        return geoDistance(detector->pos(), node->pos());
    }
    // The projection of the network's coordinates, also when none is
    // defined.
    static void writeProjection(QXmlStreamWriter &writer, const char *projection)
    {
        writer.writeAttribute(QStringLiteral("proj_param"), QString::fromUtf8(projection));
    }
};

} // namespace

void SUMONetPrivate::saveTlDefs(const QString &path)
{
    TlDefWriter<TlDefAccess>::save(*this, path, projectionStr());
}
