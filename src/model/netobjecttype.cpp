#include "netobjecttype.h"

#include "pointobject_p.h"
#include "polygonobject.h"
#include "road/connection.h"
#include "road/crosswalk.h"
#include "road/edge.h"
#include "road/edgegroup.h"
#include "road/node.h"
#include "road/walkingarea.h"

namespace Kavrela {

// Each row takes tag(), the meta-object class name and fromStream of its
// class once the class is part of the library.
const NetObjectType netObjectTypes[netObjectTypeCount] = {
    {QStringLiteral("Node"), "Kavrela::Node", &Node::fromStream},
    {QStringLiteral("Edge"), "Kavrela::Edge", &Edge::fromStream},
    {QStringLiteral("EdgeGroup"), "Kavrela::EdgeGroup", &EdgeGroup::fromStream},
    {QStringLiteral("Connection"), "Kavrela::Connection", &Connection::fromStream},
    {QStringLiteral("CrossWalk"), "Kavrela::CrossWalk", &CrossWalk::fromStream},
    {QStringLiteral("Granule"), "Kavrela::Granule", nullptr},
    {QStringLiteral("Route"), "Kavrela::Route", nullptr},
    {QStringLiteral("CompositeDetector"), "Kavrela::CompositeDetector", nullptr},
    {QStringLiteral("PolygonObject"), "Kavrela::PolygonObject", &PolygonObject::fromStream},
    {QStringLiteral("PointObject"), "Kavrela::PointObject", &PointObject::fromStream},
    {QStringLiteral("WalkingArea"), "Kavrela::WalkingArea", &WalkingArea::fromStream},
    {QStringLiteral("Taz"), "Kavrela::Taz", nullptr},
    {QStringLiteral("OdMatrix"), "Kavrela::OdMatrix", nullptr},
    {QStringLiteral("TrafficState"), "Kavrela::TrafficState", nullptr},
};

} // namespace Kavrela
