// The signal definition file of a SUMO export: per granule (one controller)
// its signalised junctions with their link states and the link indices each
// signal group releases, the push buttons of the groups' crosswalks, the
// detector inputs of the junctions and the controller's section detectors.
#include "sumonet_p.h"
#include "sumodocument_p.h"

#include "sumoconnection.h"
#include "sumodetector.h"
#include "sumoedge.h"
#include "sumojunction.h"

#include "control/compositedetector.h"
#include "control/detector.h"
#include "control/detectorgroup.h"
#include "control/granule.h"
#include "control/signalgroup.h"
#include "geometry/flatgeometry.h"
#include "model/network.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/lane.h"
#include "road/node.h"
#include "road/stopline.h"
#include "road/walkingarea.h"

#include "sumo/common/sumotldef_impl_p.h"

namespace Kavrela {

namespace {

// Where this model keeps what the signal definition writer reads.
struct TlDefAccess
{
    using Network = Kavrela::Network;

    static Network *network(const SUMONetPrivate &model) { return model.network; }
    static SUMOEdge *crossing(const SUMONetPrivate &model, CrossWalk *crosswalk)
    {
        return model.crossingMap.value(crosswalk);
    }
    static SUMOEdge *walkingArea(const SUMONetPrivate &model, WalkingArea *area)
    {
        return model.walkingAreaMap.value(area);
    }
    static CrossWalk *crosswalk(const WalkingArea::Item *item) { return item->crosswalk(); }
    static bool cwStart(const WalkingArea::Item *item) { return item->cwStart(); }
    static QVariant property(const QObject *object, const char *name)
    {
        return SUMONetPrivate::dynamicProperty(object, name);
    }
    static double distance(Detector *detector, Node *node)
    {
        return flatDistance(detector->pos(), node->pos());
    }
    // The projection only when one is given.
    static void writeProjection(QXmlStreamWriter &writer, const char *projection)
    {
        const QString projectionText = projection ? QString::fromUtf8(projection) : QString();
        if (!projectionText.isEmpty())
            writer.writeAttribute(QStringLiteral("proj_param"), projectionText);
    }
};

} // namespace

void SUMONetPrivate::saveTlDef(const QString &path, const char *projection)
{
    TlDefWriter<TlDefAccess>::save(*this, path, projection);
}

} // namespace Kavrela
