#include "netobjecttype.h"

#include "control/compositedetector.h"
#include "control/granule.h"

#include "pointobject_p.h"
#include "polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/node.h"
#include "road/walkingarea.h"

#include "control/odmatrix.h"
#include "control/route.h"
#include "control/taz.h"
#include "control/trafficstate.h"

namespace Kavrela {

// Each row takes tag(), the meta-object class name and fromStream of its
// class.
const NetObjectType netObjectTypes[netObjectTypeCount] = {
    {QStringLiteral("Node"), "Kavrela::Node", &Node::fromStream},
    {QStringLiteral("Edge"), "Kavrela::Edge", &Edge::fromStream},
    {QStringLiteral("EdgeGroup"), "Kavrela::EdgeGroup", &EdgeGroup::fromStream},
    {QStringLiteral("Connection"), "Kavrela::Connection", &Connection::fromStream},
    {QStringLiteral("CrossWalk"), "Kavrela::CrossWalk", &CrossWalk::fromStream},
    {QStringLiteral("Granule"), "Kavrela::Granule", &Granule::fromStream},
    {QStringLiteral("Route"), "Kavrela::Route", &Route::fromStream},
    {QStringLiteral("CompositeDetector"), "Kavrela::CompositeDetector",
     &CompositeDetector::fromStream},
    {QStringLiteral("PolygonObject"), "Kavrela::PolygonObject", &PolygonObject::fromStream},
    {QStringLiteral("PointObject"), "Kavrela::PointObject", &PointObject::fromStream},
    {QStringLiteral("WalkingArea"), "Kavrela::WalkingArea", &WalkingArea::fromStream},
    {QStringLiteral("Taz"), "Kavrela::Taz", &Taz::fromStream},
    {QStringLiteral("OdMatrix"), "Kavrela::OdMatrix", &OdMatrix::fromStream},
    {QStringLiteral("TrafficState"), "Kavrela::TrafficState", &TrafficState::fromStream},
};

} // namespace Kavrela
